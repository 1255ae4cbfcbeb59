#ifndef VERINUM_OUTPUT_H_
#define VERINUM_OUTPUT_H_

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace verinum {

/// A buffered writer to a file descriptor. It keeps the first failure of a
/// write, flush or close; once one has failed, further output is dropped.
class Output {
 public:
  /// A writer to `fd`, which it does not own and never closes.
  explicit Output(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}
  /// A writer that is not open: it writes nothing and reports no failure.
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  /// Creates or truncates the file at `path` for writing. False, with errno
  /// set and the writer still not open, when it cannot be opened.
  bool open(const std::string& path);

  [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
  [[nodiscard]] bool ok() const { return error_ == 0; }
  /// The errno of the first failure, 0 when none.
  [[nodiscard]] int error() const { return error_; }
  /// Marks the writer as failed with `err` without writing anything.
  void fail(int err) {
    if (error_ == 0) error_ = err;
  }

  void write(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return;
    if (bytes.size() > kCapacity - used_) {
      flushAndWrite(bytes);
    } else if (!bytes.empty()) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    }
  }
  void put(char c) { write(std::string_view(&c, 1)); }

  /// Room for `size` bytes at the end of the buffer, to be filled and then
  /// given to commit(); nullptr when the writer is not open, has failed, or
  /// `size` exceeds what the buffer can hold (then use write()).
  char* reserve(std::size_t size) {
    if (fd_ < 0 || error_ != 0 || size > kCapacity) return nullptr;
    if (size > kCapacity - used_) flush();
    return error_ == 0 ? buffer_.get() + used_ : nullptr;
  }
  void commit(std::size_t size) { used_ += size; }

  /// Writes out what is buffered. False when this or an earlier write failed.
  bool flush();
  /// Flushes and, if the descriptor is owned, closes it. False when this or
  /// any earlier write, or the close, failed.
  bool close();

 private:
  static constexpr std::size_t kCapacity = 1 << 18;

  void flushAndWrite(std::string_view bytes);
  void writeAll(std::string_view bytes);

  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace verinum

#endif  // VERINUM_OUTPUT_H_
