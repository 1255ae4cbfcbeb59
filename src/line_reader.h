#ifndef VERINUM_LINE_READER_H_
#define VERINUM_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace verinum {

/// Reads a file descriptor line by line. Lines are read whole, whatever their
/// length; only the current line is kept in memory.
class LineReader {
 public:
  explicit LineReader(int fd, std::size_t capacity = kDefaultCapacity);

  /// The next line, without its "\n" and without a carriage return that ends
  /// it. False at end of input, and on a read error (see error()). A last
  /// line without a newline is a line at a clean end of input, not after a
  /// read error; an empty input has no lines.
  bool next(std::string_view& line);

  /// The errno of a failed read, 0 when none.
  [[nodiscard]] int error() const { return error_; }

  static constexpr std::size_t kDefaultCapacity = 1 << 20;

 private:
  bool fill();

  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  int error_ = 0;
};

}  // namespace verinum

#endif  // VERINUM_LINE_READER_H_
