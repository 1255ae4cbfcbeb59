#include "cli.h"

#include <string>

#include "batch_mode.h"
#include "failure.h"
#include "generation_mode.h"
#include "number_types.h"
#include "report.h"
#include "screens.h"
#include "single_mode.h"
#include "system.h"

namespace verinum {

std::size_t checkArg(std::string_view option, Args args) noexcept {
  for (std::size_t i = args.size(); i-- > 1;) {
    if (args[i] == option) return i;
  }
  return 0;
}

namespace {

enum class Mode : std::uint8_t { help, batch, version, single, generate };

// What decides the run, and where its option stands.
struct Decision {
  Mode mode = Mode::help;
  std::size_t index = 0;
  std::string_view option;
  const NumberType* type = nullptr;

  [[nodiscard]] bool takesValue() const { return mode != Mode::help && mode != Mode::version; }
};

Decision decide(Args args) {
  if (const std::size_t i = checkArg("-i", args)) return {Mode::batch, i, "-i"};
  if (const std::size_t i = checkArg("-version", args)) return {Mode::version, i, "-version"};
  for (const NumberType& type : kNumberTypes) {
    // cppcheck-suppress useStlAlgorithm ; the loop keeps the index it found
    if (const std::size_t i = checkArg(type.option, args)) return {Mode::single, i, type.option, &type};
  }
  if (const std::size_t i = checkArg("-createNumMod10", args)) return {Mode::generate, i, "-createNumMod10"};
  return {};
}

// The mode itself, once the output file is open (or has failed to open).
ExitStatus dispatch(const Decision& decision, const char* value, const BatchInput* input, Output& file,
                    const Console& console) {
  Output& out = console.out;
  switch (decision.mode) {
    case Mode::batch: {
      const TextReports writer(ReportMode::batch);
      ReportSink sink(writer, out, file);
      return runBatch(*input, writer, sink, out);
    }
    case Mode::version: version(out); return kExitVersion;
    case Mode::single: {
      const TextReports writer(ReportMode::single);
      ReportSink sink(writer, out, file);
      return runSingle(*decision.type, value, writer, sink);
    }
    case Mode::generate: return runGenerate(value, file, out, console.keys);
    case Mode::help: break;
  }
  usage(out, console.keys);
  return kExitSuccess;
}

}  // namespace

ExitStatus run(Args args, const Console& console) {
  Output& out = console.out;
  if (args.size() <= 1) {
    usage(out, console.keys);
    return kExitUsage;
  }
  // Arguments the run cannot use are refused before any file is touched.
  const Decision decision = decide(args);
  const std::size_t o = checkArg("-o", args);
  if (o != 0 && o + 1 == args.size()) return report(Failure::missingValue, out, "-o");
  if (decision.takesValue() && decision.index + 1 == args.size()) {
    return report(Failure::missingValue, out, decision.option);
  }
  const char* outputPath = o != 0 ? args[o + 1] : nullptr;
  const char* value = decision.takesValue() ? args[decision.index + 1] : nullptr;
  if (decision.mode == Mode::generate) {
    if (const std::optional<Failure> failure = patternFailure(value)) return report(*failure, out);
  }
  std::optional<BatchInput> input;
  if (decision.mode == Mode::batch) {
    input.emplace(value, outputPath, console.stdinClosed);
    if (const std::optional<Failure> refusal = input->refusal()) return report(*refusal, out);
  }

  // The one place the output file is opened and closed. It is created even
  // when nothing is written to it.
  Output file;
  if (outputPath != nullptr && !file.open(outputPath)) static_cast<void>(report(Failure::cannotOpen, out));
  ExitStatus status = dispatch(decision, value, input ? &*input : nullptr, file, console);
  if (!file.close()) status = report(Failure::cannotWrite, out);
  return status;
}

int realMain(int argc, char** argv) {
  const sys::StandardState standard = sys::prepareStandardFiles();
  Output out(sys::kStdout);
  if (standard.stdoutClosed) out.fail(EBADF);
  StdinKeys keys;
  const ExitStatus status = run(sys::arguments(argc, argv), {out, keys, standard.stdinClosed});
  if (!out.flush()) {
    // A reader that went away (`| head -1`) is no error worth a word.
    if (!sys::isBrokenPipe(out.error())) {
      sys::writeToStderr("verinum: cannot write to standard output: " + std::string(sys::describeError(out.error())) +
                         "\n");
    }
    return kExitFailure;
  }
  return status;
}

}  // namespace verinum
