#include "batch_mode.h"

#include <string>

#include "number_types.h"
#include "system.h"

namespace verinum {

std::size_t extractNum(std::string_view line, std::string_view& number) noexcept {
  const std::size_t comma = line.find(',');
  number = line.substr(0, comma);
  return comma == std::string_view::npos ? line.size() + 1 : comma + 1;
}

std::string_view extractOption(std::string_view line, std::size_t start) noexcept {
  return start < line.size() ? line.substr(start) : std::string_view();
}

namespace {

// Reports are handed on in blocks of this size: large writes, few calls.
constexpr std::size_t kBlock = Output::kCapacity;

}  // namespace

void checkLines(LineReader& lines, const CheckOptions& options, const ReportWriter& writer, ReportSink& sink,
                Tally& tally) {
  std::string scratch;
  ByteBuffer reports;
  writer.begin(reports);
  std::string_view line;
  std::uint64_t lineNumber = 0;
  while (lines.next(line)) {
    const Record record = checkLine(line, ++lineNumber, options, scratch);
    tally.add(record);
    writer.append(reports, record);
    if (reports.size() >= kBlock) {
      if (!sink.write(reports.view())) return;
      reports.clear();
    }
  }
  sink.write(reports.view());
}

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

ExitStatus runBatch(const BatchInput& input, const CheckOptions& options, const ReportWriter& writer, ReportSink& sink,
                    Tally& tally, Output& messages) {
  if (input.fd() < 0) return report(Failure::cannotOpen, messages);
  LineReader lines(input.fd());
  checkLines(lines, options, writer, sink, tally);
  sink.finish();
  if (lines.error() != 0) return report(Failure::cannotRead, messages);
  return kExitSuccess;
}

}  // namespace verinum
