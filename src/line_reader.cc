#include "line_reader.h"

#include <cstring>

#include "system.h"

namespace verinum {

LineReader::LineReader(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity < 2 ? 2 : capacity), buffer_(new char[capacity_]) {}

bool LineReader::fill() {
  // Keep the unfinished line, at the front of a buffer that has room to read.
  const std::size_t kept = end_ - begin_;
  if (kept == capacity_) {
    const std::size_t grown = capacity_ * 2;
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), buffer_.get() + begin_, kept);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  } else if (begin_ != 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
  }
  begin_ = 0;
  end_ = kept;
  for (;;) {
    const std::ptrdiff_t n = sys::readSome(fd_, buffer_.get() + end_, capacity_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0) error_ = sys::lastError();
    atEnd_ = true;
    return false;
  }
}

bool LineReader::next(std::string_view& line) {
  std::size_t searched = 0;  // Bytes of the unfinished line known to hold no newline.
  for (;;) {
    const char* const start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start + searched, '\n', available - searched));
    if (newline != nullptr) {
      line = std::string_view(start, static_cast<std::size_t>(newline - start));
      begin_ += line.size() + 1;
      break;
    }
    searched = available;
    if (!atEnd_ && fill()) continue;
    // A clean end of input: what is left is the last line, if anything is.
    // After a read error it is a fragment, and is not a line.
    if (end_ == begin_ || error_ != 0) return false;
    line = std::string_view(buffer_.get() + begin_, end_ - begin_);
    begin_ = end_;
    break;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace verinum
