// In-memory files for the batch fuzz targets: the engine reads and writes
// descriptors, and these are descriptors without a file system.
#ifndef VERINUM_FUZZ_MEMORY_FILE_H_
#define VERINUM_FUZZ_MEMORY_FILE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

/// A descriptor of an anonymous file holding `bytes`, positioned at its start.
inline int memoryFile(std::string_view bytes) {
  const int fd = memfd_create("verinum-fuzz", 0);
  if (fd < 0) std::abort();
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  lseek(fd, 0, SEEK_SET);
  return fd;
}

/// Everything in the file of `fd`, from its start.
inline std::string contents(int fd) {
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

#endif  // VERINUM_FUZZ_MEMORY_FILE_H_
