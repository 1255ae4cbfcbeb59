// The operating system on POSIX.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::ptrdiff_t writeSome(int fd, const char* bytes, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n >= 0 || errno != EINTR) return n;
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

void writeToStderr(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::ptrdiff_t n = writeSome(kStderr, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool isBrokenPipe(int err) noexcept { return err == EPIPE; }

}  // namespace verinum::sys
