// The operating system on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "system.h"

namespace verinum::sys {

namespace {

FileKind kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FileKind::pipe;
  // The null device is 1:3 on Linux; elsewhere compare with /dev/null itself.
  if (S_ISCHR(st.st_mode)) {
    struct stat null = {};
    const bool isNull = ::stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev;
    return isNull ? FileKind::nullDevice : FileKind::device;
  }
  return S_ISBLK(st.st_mode) ? FileKind::device : FileKind::other;
}

// The signal that asked to stop, and a pipe whose reading end becomes
// readable then, so that a wait for input can wait for it too.
std::atomic<int> stopRequest{0};
int wakeUp[2] = {-1, -1};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void onStopSignal(int signal) {
  const int saved = errno;
  int none = 0;
  stopRequest.compare_exchange_strong(none, signal);
  if (wakeUp[1] >= 0) {
    const char byte = 0;
    static_cast<void>(::write(wakeUp[1], &byte, 1));
  }
  errno = saved;
}

bool stopped() { return stopRequest.load(std::memory_order_relaxed) != 0; }

FileId idOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), kindOf(st)};
}

}  // namespace

std::optional<FileId> identify(const char* path) noexcept {
  struct stat st = {};
  if (::stat(path, &st) != 0) return std::nullopt;
  return idOf(st);
}

std::optional<FileId> identify(int fd) noexcept {
  struct stat st = {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return idOf(st);
}

std::string_view lastComponent(std::string_view path) noexcept {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<FileId> parentOf(const char* path) noexcept {
  std::string_view p(path);
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const std::size_t slash = p.rfind('/');
  std::string parent = slash == std::string_view::npos ? "." : std::string(p.substr(0, slash == 0 ? 1 : slash));
  return identify(parent.c_str());
}

std::string followLinks(const char* path) {
  std::string at(path);
  for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
    struct stat st = {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = at.rfind('/');
    if (target.starts_with('/') || slash == std::string::npos) {
      at = target;
    } else {
      at.resize(slash + 1);
      at += target;
    }
  }
  return at;
}

int openForReading(const char* path) noexcept {
  int fd = -1;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  struct stat st = {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int openForWriting(const char* path) noexcept {
  int fd = -1;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openForOverwriting(const char* path) noexcept {
  int fd = -1;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR || stopped()) return n;
  }
}

std::ptrdiff_t writeSome(int fd, const char* bytes, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n >= 0 || errno != EINTR || stopped()) return n;
  }
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

std::optional<MappedFile> mapForReading(int fd) noexcept {
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return std::nullopt;
  return MappedFile(static_cast<const char*>(data), size);
}

bool closeFile(int fd) noexcept {
  // A full disk on a network or delayed-allocation file system can show up
  // only here. After EINTR the descriptor is gone on Linux: not retried.
  return ::close(fd) == 0 || errno == EINTR;
}

int lastError() noexcept { return errno; }

std::string_view describeError(int err) noexcept {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called from the main thread only.
  return std::strerror(err);
}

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

std::optional<std::uint64_t> regularFileSize(int fd) noexcept {
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> currentOffset(int fd) noexcept {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

bool seekTo(int fd, std::uint64_t offset) noexcept {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool truncateFile(int fd, std::uint64_t size) noexcept {
  int r = 0;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

void reserveSpace(int fd, std::uint64_t size) noexcept {
#if defined(__linux__)
  struct stat st = {};
  if (size == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  static_cast<void>(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)));
#else
  static_cast<void>(fd);
  static_cast<void>(size);
#endif
}

std::ptrdiff_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) noexcept {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR || stopped()) return n;
  }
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

std::ptrdiff_t writeWithin(int fd, const char* bytes, std::size_t size, int milliseconds) noexcept {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::size_t written = 0;
  while (written < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p = {fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if ((p.revents & POLLOUT) == 0) {
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
    }
    // A pipe with room takes PIPE_BUF bytes at once without blocking.
    const std::size_t piece = std::min<std::size_t>(size - written, PIPE_BUF);
    const ssize_t n = ::write(fd, bytes + written, piece);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return written != 0 ? static_cast<std::ptrdiff_t>(written) : -1;
    }
  }
  return static_cast<std::ptrdiff_t>(written);
}

bool inputReady(int fd) noexcept {
  pollfd p = {fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

bool waitForInput(int fd) noexcept {
  for (;;) {
    if (stopped()) return false;
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
    const int n = ::poll(p, wakeUp[0] >= 0 ? 2 : 1, -1);
    if (stopped()) return false;
    if (n > 0 && p[0].revents != 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read tell what is wrong
  }
}

int openTemporaryFile() noexcept {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts.
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  std::string path = folder + "/verinum-XXXXXX";
  const int made = ::mkostemp(path.data(), O_CLOEXEC);
  if (made >= 0) ::unlink(path.c_str());
  return made;
}

void catchStopSignals() noexcept {
  if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
  for (const int signal : kStopSignals) {
    struct sigaction old = {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;  // no SA_RESTART: a blocked read or write returns
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void releaseStopSignals() noexcept {
  for (const int signal : kStopSignals) {
    struct sigaction old = {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == onStopSignal) {
      struct sigaction action = {};
      action.sa_handler = SIG_DFL;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
  }
}

int stopSignal() noexcept { return stopRequest.load(); }

void holdStopSignals(bool hold) noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void endBySignal(int signal) noexcept {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  static_cast<void>(::raise(signal));
  std::_Exit(128 + signal);
}

}  // namespace verinum::sys
