// Reads and writes on descriptors on POSIX.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io.h"
#include "platform/signals.h"

namespace verinum::sys {

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR || stopSignal() != 0) return n;
  }
}

std::ptrdiff_t writeSome(int fd, const char* bytes, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n >= 0 || errno != EINTR || stopSignal() != 0) return n;
  }
}

int lastError() noexcept { return errno; }

std::string_view describeError(int err) noexcept {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called from the main thread only.
  return std::strerror(err);
}

bool inputReady(int fd) noexcept {
  pollfd p = {fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

}  // namespace verinum::sys
