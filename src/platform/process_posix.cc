// The process on POSIX: its arguments, standard descriptors and processors.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/io.h"
#include "platform/process.h"

namespace verinum::sys {

std::span<const char* const> arguments(int argc, char** argv) { return {argv, static_cast<std::size_t>(argc)}; }

StandardState prepareStandardFiles() noexcept {
  StandardState state;
  for (int fd = kStdin; fd <= kStderr; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (fd == kStdin) state.stdinClosed = true;
      if (fd == kStdout) state.stdoutClosed = true;
      if (::open("/dev/null", O_RDWR) != fd) break;
    }
  }
  return state;
}

unsigned availableProcessors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace verinum::sys
