#include "batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "messages.h"
#include "number_types.h"
#include "report.h"

namespace verinum {

std::string_view extractNum(std::string_view line) noexcept { return line.substr(0, line.find(',')); }

std::string_view extractOption(std::string_view line) noexcept {
  const std::size_t comma = line.find(',');
  return comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
}

void checkLines(LineReader& lines, Output& console, Output& file) {
  std::string report;
  std::string_view line;
  while (lines.next(line)) {
    report.clear();
    const std::string_view number = extractNum(line);
    if (const NumberType* type = findByKeyword(extractOption(line))) {
      appendReport(report, *type, ReportMode::batch, number, check(*type->rule, number));
    }
    console.put('\n');
    console.write(report);
    file.write(report);
    file.put('\n');
    if (!console.ok()) return;
  }
}

namespace {

// The input, open for reading; fd is -1 when it could not be opened.
struct Input {
  int fd = -1;
  bool owned = false;
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (owned) ::close(fd);
  }
};

void openInput(const char* path, Input& input) {
  if (std::string_view(path) == "-") {
    input.fd = STDIN_FILENO;
    return;
  }
  input.fd = ::open(path, O_RDONLY | O_CLOEXEC);
  input.owned = input.fd >= 0;
  struct stat st = {};
  if (input.fd >= 0 && fstat(input.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(input.fd);
    input.fd = -1;
    input.owned = false;
  }
}

// Whether `outputPath` names the input file, even one that could not be
// opened. Only a regular file can lose data by being truncated.
bool isSameFile(const Input& input, const char* inputPath, const char* outputPath) {
  struct stat in = {};
  struct stat out = {};
  const bool known = input.fd >= 0 ? fstat(input.fd, &in) == 0 : ::stat(inputPath, &in) == 0;
  return known && S_ISREG(in.st_mode) && ::stat(outputPath, &out) == 0 && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

}  // namespace

ExitStatus runBatch(const char* inputPath, const char* outputPath, Output& console) {
  Input input;
  openInput(inputPath, input);
  if (outputPath != nullptr && isSameFile(input, inputPath, outputPath)) {
    console.write(kSameFile);
    return kExitFailure;
  }
  Output file;
  if (outputPath != nullptr && !file.open(outputPath)) console.write(kUnableToOpen);
  if (input.fd < 0) {
    console.write(kUnableToOpen);
    return kExitFailure;
  }
  LineReader lines(input.fd);
  checkLines(lines, console, file);
  ExitStatus status = kExitSuccess;
  if (lines.error() != 0) {
    console.write(kUnableToRead);
    status = kExitFailure;
  }
  if (!file.close()) {
    console.write(kUnableToWrite);
    status = kExitFailure;
  }
  return status;
}

}  // namespace verinum
