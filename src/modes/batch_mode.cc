#include "modes/batch_mode.h"

#include <new>
#include <string>

#include "batch/batch_engine.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/signals.h"

namespace verinum {

BatchInput::BatchInput(const char* path, const char* outputPath, bool stdinClosed) {
  const bool fromStdin = std::string_view(path) == "-";
  const std::optional<sys::FileId> in = fromStdin ? sys::identify(sys::kStdin) : sys::identify(path);
  // Standard output appended to the input would be read back, for ever.
  if (const std::optional<sys::FileId> console = sys::identify(sys::kStdout);
      in && console && *in == *console && in->kind == sys::FileKind::regular && !(fromStdin && stdinClosed)) {
    refusal_ = Failure::sameFile;
    consoleIsInput_ = true;
    return;
  }
  if (outputPath != nullptr) {
    const std::optional<sys::FileId> out = sys::identify(outputPath);
    // Truncating the input would lose it; a FIFO or device opened at both
    // ends by one process would wait for ever. The null device loses nothing.
    if (in && out && *in == *out && in->kind != sys::FileKind::nullDevice && !(fromStdin && stdinClosed)) {
      refusal_ = Failure::sameFile;
      return;
    }
    // Neither exists: the same path must not be left behind as an empty file,
    // also when one of them is a link to the other.
    if (!in && !out && !fromStdin) {
      const std::string inPath = sys::followLinks(path);
      const std::string outPath = sys::followLinks(outputPath);
      const std::optional<sys::FileId> inDir = sys::parentOf(inPath.c_str());
      if (sys::lastComponent(inPath) == sys::lastComponent(outPath) && inDir &&
          inDir == sys::parentOf(outPath.c_str())) {
        refusal_ = Failure::cannotOpen;
        return;
      }
    }
  }
  if (fromStdin) {
    fd_ = stdinClosed ? -1 : sys::kStdin;
    return;
  }
  fd_ = sys::openForReading(path);
  owned_ = fd_ >= 0;
}

BatchInput::~BatchInput() {
  if (owned_) static_cast<void>(sys::closeFile(fd_));
}

ExitStatus runBatch(const BatchInput& input, const CheckOptions& options, const AnyWriter& writer, ReportSink& sink,
                    Tally& tally, Output& messages, unsigned jobs) {
  if (input.fd() < 0) return showFailure(Failure::cannotOpen, messages);
  sys::catchStopSignals();
  BatchEnd end = BatchEnd::done;
  try {
    end = checkInput(input.fd(), {options, writer, sink, tally, jobs});
  } catch (const std::bad_alloc&) {
    sink.finish();  // the reports written so far stay whole
    sys::releaseStopSignals();
    throw;
  }
  sink.finish();
  sys::releaseStopSignals();
  if (const int signal = sys::stopSignal()) sys::endBySignal(signal);
  if (end == BatchEnd::readFailed) return showFailure(Failure::cannotRead, messages);
  if (end == BatchEnd::noTempSpace) return showFailure(Failure::noTempSpace, messages);
  return kExitSuccess;
}

}  // namespace verinum
