#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace verinum {

Output::~Output() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool Output::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  owned_ = true;
  buffer_.reset(new char[kCapacity]);
  return true;
}

void Output::writeAll(std::string_view bytes) {
  while (!bytes.empty() && error_ == 0) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) fail(errno);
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

bool Output::flush() {
  if (fd_ >= 0 && error_ == 0 && used_ != 0) writeAll(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return ok();
}

bool Output::close() {
  flush();
  if (owned_ && fd_ >= 0) {
    // A full disk on a network or delayed-allocation file system can show up
    // only here.
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    owned_ = false;
  }
  return ok();
}

}  // namespace verinum
