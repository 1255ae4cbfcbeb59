#include "cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "batch.h"
#include "generate.h"
#include "messages.h"
#include "number_types.h"
#include "report.h"
#include "screens.h"

namespace verinum {

std::size_t checkArg(std::string_view option, Args args) noexcept {
  for (std::size_t i = args.size(); i-- > 1;) {
    if (args[i] == option) return i;
  }
  return 0;
}

namespace {

enum class Mode { help, batch, version, single, generate };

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

ExitStatus missingValue(Output& console, std::string_view option) {
  console.write("\nMissing value for ");
  console.write(option);
  console.write(".\n");
  return kExitUsage;
}

ExitStatus runSingle(const NumberType& type, std::string_view number, Output& file, Output& console) {
  std::string report;
  appendReport(report, type, ReportMode::single, number, check(type.type, number));
  file.write(report);
  file.put('\n');
  const bool written = file.close();
  console.put('\n');
  console.write(report);
  if (written) return kExitSuccess;
  console.write(kUnableToWrite);
  return kExitFailure;
}

}  // namespace

ExitStatus run(Args args, Output& console, KeySource& keys) {
  if (args.size() <= 1) {
    usage(console, keys);
    return kExitUsage;
  }
  // Arguments the run cannot use are refused before any file is touched.
  const Decision decision = decide(args);
  const std::size_t o = checkArg("-o", args);
  if (o != 0 && o + 1 == args.size()) return missingValue(console, "-o");
  if (decision.takesValue() && decision.index + 1 == args.size()) return missingValue(console, decision.option);
  const char* outputPath = o != 0 ? args[o + 1] : nullptr;
  const char* value = decision.takesValue() ? args[decision.index + 1] : nullptr;
  if (decision.mode == Mode::batch) return runBatch(value, outputPath, console);
  if (decision.mode == Mode::generate) {
    if (const std::string_view message = patternMessage(value); !message.empty()) {
      console.write(message);
      return kExitUsage;
    }
  }

  // The output file is created even when nothing is written to it.
  Output file;
  if (outputPath != nullptr && !file.open(outputPath)) console.write(kUnableToOpen);
  switch (decision.mode) {
    case Mode::version: version(console); return kExitVersion;
    case Mode::single: return runSingle(*decision.type, value, file, console);
    case Mode::generate: return runGenerate(value, file, console, keys);
    case Mode::batch:
    case Mode::help: break;
  }
  usage(console, keys);
  return kExitSuccess;
}

namespace {

// A closed standard descriptor is taken by /dev/null, so that no file opened
// later lands on it; whether standard output was closed is returned.
bool occupyClosedStandardFds() {
  bool stdoutClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (fd == STDOUT_FILENO) stdoutClosed = true;
      if (::open("/dev/null", O_RDWR) != fd) return stdoutClosed;
    }
  }
  return stdoutClosed;
}

void reportConsoleFailure(int err) {
  // A reader that went away (`| head -1`) is no error worth a word.
  if (err == EPIPE) return;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread.
  const std::string message = std::string("verinum: cannot write to standard output: ") + std::strerror(err) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace

int realMain(int argc, char** argv) {
  const bool stdoutClosed = occupyClosedStandardFds();
  Output console(STDOUT_FILENO);
  if (stdoutClosed) console.fail(EBADF);
  StdinKeys keys;
  const ExitStatus status = run(Args(argv, static_cast<std::size_t>(argc)), console, keys);
  if (!console.flush()) {
    reportConsoleFailure(console.error());
    return kExitFailure;
  }
  return status;
}

}  // namespace verinum
