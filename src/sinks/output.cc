#include "sinks/output.h"

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/signals.h"

namespace verinum {

Output::~Output() {
  if (used_ != 0 && error_ == 0) {
#ifdef VERINUM_CHECKED
    std::abort();
#else
    flush();
#endif
  }
  if (owned_ && fd_ >= 0) static_cast<void>(sys::closeFile(fd_));
}

bool Output::open(const char* path) {
  const int fd = sys::openForWriting(path);
  if (fd < 0) return false;
  fd_ = fd;
  owned_ = true;
  buffer_.reset(new char[kCapacity]);
  return true;
}

void Output::writeAll(std::string_view bytes) {
  while (!bytes.empty() && error_ == 0) {
    const std::ptrdiff_t n = sys::writeSome(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      fail(sys::lastError());
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

void Output::flushAndWrite(std::string_view bytes) {
  flush();
  if (bytes.size() >= kCapacity) {
    writeAll(bytes);
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

std::size_t Output::writeThrough(std::string_view bytes) { return writeDirect(bytes, true); }

std::size_t Output::writeOwed(std::string_view bytes) { return writeDirect(bytes, false); }

std::size_t Output::writeDirect(std::string_view bytes, bool stopEnds) {
  if (failOnWrite_ != 0 && !bytes.empty()) fail(failOnWrite_);
  if (fd_ < 0) return bytes.size();
  flush();
  std::size_t written = 0;
  while (written < bytes.size() && error_ == 0 && !(stopEnds && sys::stopSignal() != 0)) {
    const std::ptrdiff_t n = sys::writeSome(fd_, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      fail(EIO);
    } else if (sys::stopSignal() != 0 && (stopEnds || sys::lastError() == EINTR)) {
      break;  // a stop, not a failure of the descriptor
    } else {
      fail(sys::lastError());
    }
  }
  return written;
}

bool Output::flush() {
  if (fd_ >= 0 && error_ == 0 && used_ != 0) writeAll(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return ok();
}

bool Output::close() {
  flush();
  if (owned_ && fd_ >= 0) {
    if (!sys::closeFile(fd_)) fail(sys::lastError());
    fd_ = -1;
    owned_ = false;
  }
  return ok();
}

}  // namespace verinum
