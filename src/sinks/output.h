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
  /// Buffered bytes must have been flushed (or have failed) by now: a writer
  /// that still holds some is a programming error, fatal in checked builds
  /// and otherwise flushed here.
  ~Output();

  /// Creates or truncates the file at `path` for writing. False, with the
  /// writer still not open, when it cannot be opened.
  bool open(const char* path);

  [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
  [[nodiscard]] bool ok() const { return error_ == 0; }
  /// The errno of the first failure, 0 when none.
  [[nodiscard]] int error() const { return error_; }
  /// Marks the writer as failed with `err` without writing anything.
  void fail(int err) {
    if (error_ == 0) error_ = err;
  }
  /// Makes the first write that has bytes fail with `err`, as for a
  /// descriptor that was closed: a run that writes nothing there is fine.
  void failOnWrite(int err) { failOnWrite_ = err; }

  void write(std::string_view bytes) {
    if (failOnWrite_ != 0 && !bytes.empty()) fail(failOnWrite_);
    if (fd_ < 0 || error_ != 0) return;
    if (bytes.size() > kCapacity - used_) {
      flushAndWrite(bytes);
    } else if (!bytes.empty()) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    }
  }
  void put(char c) { write(std::string_view(&c, 1)); }

  /// Writes out what is buffered, then `bytes` straight to the descriptor.
  /// Returns how many bytes of `bytes` were written: all of them, unless a
  /// write failed (see error()) or a stop was asked for (sys::stopSignal())
  /// on the way. A writer that is not open takes all and writes nothing.
  std::size_t writeThrough(std::string_view bytes);
  /// As writeThrough, but a stop asked for on the way does not end it: it
  /// writes on until all is written or a write fails, and gives up only on a
  /// write that a stop interrupted (one that waited, as for a FIFO nobody
  /// reads). For bytes the run owes a file, as those of reports the console
  /// already has.
  std::size_t writeOwed(std::string_view bytes);

  /// Writes out what is buffered. False when this or an earlier write failed.
  bool flush();
  /// Flushes and, if the descriptor is owned, closes it. False when this or
  /// any earlier write, or the close, failed.
  bool close();

  /// The size of the buffer: larger writes go straight to the descriptor.
  static constexpr std::size_t kCapacity = 1 << 18;

 private:
  void flushAndWrite(std::string_view bytes);
  // writeThrough when `stopEnds`, else writeOwed.
  std::size_t writeDirect(std::string_view bytes, bool stopEnds);
  void writeAll(std::string_view bytes);

  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;
  int failOnWrite_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace verinum

#endif  // VERINUM_OUTPUT_H_
