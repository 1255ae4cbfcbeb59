#include "batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "messages.h"
#include "number_types.h"
#include "report.h"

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

char* copy(char* to, std::string_view from) {
  std::memcpy(to, from.data(), from.size());
  return to + from.size();
}

// Writes "\n", the report and "\n" at `to`: the console takes all but the
// last byte and the file all but the first. Returns the end.
char* assemble(char* to, std::string_view number, std::string_view suffix, std::string_view value) {
  *to++ = '\n';
  if (!suffix.empty()) {
    *to++ = '\n';
    to = copy(to, number);
    to = copy(to, suffix);
    if (!value.empty()) {
      to = copy(to, value);
      *to++ = '\n';
    }
  }
  *to++ = '\n';
  return to;
}

// The report is assembled once, in the console's buffer when it has room,
// and copied from there into the file's.
void writeReport(std::string_view number, std::string_view suffix, std::string_view value, Output& console,
                 Output& file, std::string& scratch) {
  const std::size_t size = number.size() + suffix.size() + value.size() + 4;
  if (char* const start = console.reserve(size)) {
    const auto used = static_cast<std::size_t>(assemble(start, number, suffix, value) - start);
    console.commit(used - 1);
    file.write(std::string_view(start + 1, used - 1));
    return;
  }
  scratch.resize(size);
  const auto used = static_cast<std::size_t>(assemble(scratch.data(), number, suffix, value) - scratch.data());
  console.write(std::string_view(scratch.data(), used - 1));
  file.write(std::string_view(scratch.data() + 1, used - 1));
}

}  // namespace

void checkLines(LineReader& lines, Output& console, Output& file) {
  const ReportBook book(ReportMode::batch);
  std::string scratch;  // for reports larger than the console's buffer
  std::string_view line;
  std::string_view number;
  std::array<char, 12> digits;
  while (lines.next(line)) {
    const std::string_view keyword = extractOption(line, extractNum(line, number));
    std::string_view suffix;  // stays empty for an unknown keyword: an empty report
    std::string_view value;
    if (const NumberType* type = findByKeyword(keyword)) {
      const CheckResult result = check(type->type, number);
      suffix = book.suffix(*type, result.verdict);
      if (result.verdict == Verdict::checksum) value = formatDecimal(result.checksum, digits);
    }
    writeReport(number, suffix, value, console, file, scratch);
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
