#include "cli/cli.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "modes/batch_mode.h"
#include "modes/failure.h"
#include "modes/generation_mode.h"
#include "modes/screens.h"
#include "modes/single_mode.h"
#include "platform/io.h"
#include "platform/process.h"
#include "printers/any_writer.h"
#include "printers/summary.h"
#include "record/number_types.h"
#include "table/table_mode.h"

namespace verinum {

namespace {

enum class Mode : std::uint8_t { help, batch, version, single, detect, generate };

// What decides the run, and where its option stands.
struct Decision {
  Mode mode = Mode::help;
  std::size_t index = 0;
  std::string_view option;
  const NumberType* type = nullptr;

  [[nodiscard]] bool takesValue() const { return mode != Mode::help && mode != Mode::version; }
  [[nodiscard]] bool checks() const { return mode == Mode::batch || mode == Mode::single || mode == Mode::detect; }
};

Decision decide(Args args) {
  if (const std::size_t i = checkArg("-i", args)) return {Mode::batch, i, "-i"};
  if (const std::size_t i = checkArg("-version", args)) return {Mode::version, i, "-version"};
  for (const NumberType& type : kNumberTypes) {
    // cppcheck-suppress useStlAlgorithm ; the loop keeps the index it found
    if (const std::size_t i = checkArg(type.option, args)) return {Mode::single, i, type.option, &type};
  }
  if (const std::size_t i = checkArg("-detect", args)) return {Mode::detect, i, "-detect"};
  if (const std::size_t i = checkArg("-createNumMod10", args)) return {Mode::generate, i, "-createNumMod10"};
  return {};
}

// Everything one run works with once its arguments are accepted.
struct Job {
  const Decision& decision;
  const char* value;
  const Pattern* pattern;
  const Settings& settings;
  const BatchInput* input;
  const TableInput* table;
  Output& file;
  Output& messages;
  const Console& console;
  Tally tally;
  TableTally tableCounts;
};

ExitStatus checkNumbers(Job& job) {
  const Settings& settings = job.settings;
  const Mode mode = job.decision.mode;
  const AnyWriter writer = makeWriter({settings.format, mode == Mode::batch ? ReportMode::batch : ReportMode::single,
                                       mode == Mode::detect, settings.to});
  ReportSink sink(writer.fileLagsConsole(), job.console.out, job.file, settings.quiet);
  if (mode == Mode::batch && job.table != nullptr) {
    return runTable({*job.table, settings.check, writer, settings.format, settings.to, sink, job.tableCounts, job.tally,
                     job.messages, settings.jobs});
  }
  if (mode == Mode::batch) {
    return runBatch(*job.input, settings.check, writer, sink, job.tally, job.messages, settings.jobs);
  }
  return runSingle({job.value, job.decision.type, settings.to}, settings.check, writer.get(),
                   settings.format == Format::text, sink, job.tally, job.console.err);
}

// The mode itself, once the output file is open (or has failed to open).
ExitStatus runMode(Job& job) {
  Output& out = job.console.out;
  switch (job.decision.mode) {
    case Mode::batch:
    case Mode::single:
    case Mode::detect: return checkNumbers(job);
    case Mode::version: version(out); return kExitVersion;
    case Mode::generate: return runGenerate(*job.pattern, job.file, out, job.console.keys);
    case Mode::help: break;
  }
  usage(out, job.console.keys);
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
  Settings settings;
  const std::optional<SettingsError> settingsError = decision.checks() ? parseSettings(args, settings) : std::nullopt;
  // Beside CSV and JSON the data stream stays parseable: messages go aside.
  Output& messages = settings.format == Format::text ? out : console.err;
  const std::size_t o = checkArg("-o", args);
  if (o != 0 && o + 1 == args.size()) return showFailure(Failure::missingValue, messages, "-o");
  if (decision.takesValue() && decision.index + 1 == args.size()) {
    return showFailure(Failure::missingValue, messages, decision.option);
  }
  if (settingsError) return showFailure(settingsError->failure, messages, settingsError->option);
  const char* outputPath = o != 0 ? args[o + 1] : nullptr;
  const char* value = decision.takesValue() ? args[decision.index + 1] : nullptr;
  std::optional<Pattern> pattern;
  if (decision.mode == Mode::generate) {
    PatternError why = PatternError::none;
    pattern = Pattern::accept(value, &why);
    if (!pattern) return showFailure(patternFailure(why), out);
  }
  std::optional<BatchInput> input;
  if (decision.mode == Mode::batch) {
    input.emplace(value, outputPath, console.stdinClosed);
    if (const std::optional<Failure> refusal = input->refusal()) {
      return showFailure(*refusal, input->consoleIsInput() ? console.err : messages);
    }
  }
  // A table's header is read before the output file is opened: a column it
  // lacks ends the run with no file created.
  std::optional<TableInput> table;
  if (input && settings.table.on()) {
    table.emplace(input->fd(), value, settings.table, settings.check.compact, messages);
    if (table->failed()) return kExitFailure;
  }

  // The one place the output file is opened and closed. It is created even
  // when nothing is written to it.
  Output file;
  const bool outputFailed = outputPath != nullptr && !file.open(outputPath);
  if (outputFailed) static_cast<void>(showFailure(Failure::cannotOpen, messages));
  Job job{decision,
          value,
          pattern ? &*pattern : nullptr,
          settings,
          input ? &*input : nullptr,
          table ? &*table : nullptr,
          file,
          messages,
          console,
          {},
          {}};
  ExitStatus status = runMode(job);
  if (!file.close()) status = showFailure(Failure::cannotWrite, messages);
  if (decision.checks()) {
    if (settings.summary && table) {
      writeTableSummary(job.tableCounts, table->columns(), console.err);
    } else if (settings.summary) {
      writeSummary(job.tally, console.err);
    }
    if (settings.strict && status == kExitSuccess && !allAccepted(job.tally)) status = kExitInvalidData;
    // Under -strict an output file that could not be created fails the run,
    // whatever the numbers were.
    if (settings.strict && outputFailed && status != kExitUsage) status = kExitFailure;
  }
  return status;
}

int realMain(int argc, char** argv) {
  const sys::StandardState standard = sys::prepareStandardFiles();
  Output out(sys::kStdout);
  Output err(sys::kStderr);
  if (standard.stdoutClosed) out.failOnWrite(EBADF);
  StdinKeys keys;
  ExitStatus status = kExitFailure;
  try {
    status = run(sys::arguments(argc, argv), {out, err, keys, standard.stdinClosed});
  } catch (const std::bad_alloc&) {
    // A last resort: every mode keeps its memory bounded.
    static_cast<void>(out.flush());
    static_cast<void>(err.flush());
    sys::writeToStderr("verinum: out of memory\n");
    return kExitFailure;
  }
  static_cast<void>(err.flush());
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
