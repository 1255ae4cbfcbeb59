// The operating system as the front end sees it: files by UTF-8 path, reads
// and writes on descriptors, file identities, the standard descriptors and
// the signals that stop a run. One implementation per platform.
#ifndef VERINUM_SYSTEM_H_
#define VERINUM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace verinum::sys {

inline constexpr int kStdin = 0;
inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

/// What a path or descriptor names, as far as the same-file refusal cares.
enum class FileKind : std::uint8_t { regular, directory, pipe, nullDevice, device, other };

/// The identity of a file: equal identities name the same file.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  FileKind kind = FileKind::other;
  friend bool operator==(const FileId& a, const FileId& b) { return a.volume == b.volume && a.index == b.index; }
};

/// The file `path` names, found without opening it (so a FIFO cannot block);
/// nullopt when it does not exist or cannot be examined.
std::optional<FileId> identify(const char* path) noexcept;

/// The file open on `fd`; nullopt when it cannot be examined.
std::optional<FileId> identify(int fd) noexcept;

/// The identity of the directory that holds `path` and the last component of
/// `path`: for two paths of files that do not exist yet, equal results mean
/// that they would be the same file. Nullopt when the directory is unknown.
std::optional<FileId> parentOf(const char* path) noexcept;
std::string_view lastComponent(std::string_view path) noexcept;

/// `path` with the symbolic links it ends in followed, also where the last
/// one points at nothing; `path` itself where links cannot be read.
std::string followLinks(const char* path);

/// Opens `path` for reading; -1 when it cannot be opened or is a directory.
int openForReading(const char* path) noexcept;

/// Creates or truncates `path` for writing; -1 when it cannot.
int openForWriting(const char* path) noexcept;

/// Creates `path` for writing, or opens it as it is, its bytes kept until
/// they are written over (a writer cuts it to size with truncateFile() at
/// its end); -1 when it cannot. Where the platform has no such use for it,
/// the same as openForWriting().
int openForOverwriting(const char* path) noexcept;

/// Reads up to `size` bytes; 0 at end of input, -1 with lastError() set on a
/// failure. Interrupted reads are retried.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) noexcept;

/// Writes up to `size` bytes, as write(2) does; interruptions are retried.
std::ptrdiff_t writeSome(int fd, const char* bytes, std::size_t size) noexcept;

/// A read-only view of the whole of a regular file, for readers that take
/// their input at once (such as one that splits it among threads); it stays
/// valid after the descriptor is closed, until the view goes. A file cut
/// short by another program while mapped ends this one (SIGBUS on POSIX, an
/// access violation on Windows) when the lost part is read.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
  MappedFile& operator=(MappedFile&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  [[nodiscard]] std::string_view bytes() const noexcept { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  friend std::optional<MappedFile> mapForReading(int fd) noexcept;
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Maps the regular file open on `fd`. Nullopt when it is no regular file
/// (a pipe, a console, a device), is empty, or cannot be mapped (too large
/// for the address space, out of resources): then it is read in the plain
/// way, with readSome(), which serves every input.
std::optional<MappedFile> mapForReading(int fd) noexcept;

/// Closes `fd`; false with lastError() set when the close reports a failure.
bool closeFile(int fd) noexcept;

/// The error of the last failed call, as an errno value.
int lastError() noexcept;

/// A message for an errno value.
std::string_view describeError(int err) noexcept;

/// The program's arguments in UTF-8, its name first, to be called once: on
/// POSIX `argv` itself; on Windows the UTF-16 command line, whatever the
/// console's code page, converted and kept for the rest of the run.
std::span<const char* const> arguments(int argc, char** argv);

/// Which standard descriptors were closed when the program started.
struct StandardState {
  bool stdinClosed = false;
  bool stdoutClosed = false;
};

/// Puts the standard descriptors in order before anything else is opened: a
/// closed one is taken by the null device, so that no file opened later lands
/// on it, and all three carry bytes unchanged.
StandardState prepareStandardFiles() noexcept;

/// Writes up to `size` bytes to `fd` within `milliseconds`, whatever stops
/// were asked for: it waits until `fd` can take some, then writes a piece it
/// can take without blocking (a pipe's atomic size at most). Returns the
/// bytes written; -1 with lastError() set when a write fails.
std::ptrdiff_t writeWithin(int fd, const char* bytes, std::size_t size, int milliseconds) noexcept;

/// Writes all of `bytes` to `fd`; false when a write fails or is
/// interrupted by a stop (see catchStopSignals).
bool writeAll(int fd, std::string_view bytes) noexcept;

/// Writes `text` on standard error, unbuffered and unchecked.
void writeToStderr(std::string_view text) noexcept;

/// The error a write gives when its reader has gone away (`| head -1`).
bool isBrokenPipe(int err) noexcept;

// --- batch runs on large inputs

/// The size of the regular file open on `fd`; nullopt for anything else
/// (pipes, terminals, devices), whose bytes cannot be read twice.
std::optional<std::uint64_t> regularFileSize(int fd) noexcept;

/// The position of `fd` in its file; nullopt when it has none.
std::optional<std::uint64_t> currentOffset(int fd) noexcept;

/// Moves `fd` to `offset` of its file; false when it cannot.
bool seekTo(int fd, std::uint64_t offset) noexcept;

/// Cuts the file open on `fd` (for writing) to `size` bytes; false when it
/// cannot. The file's position stays where it was.
bool truncateFile(int fd, std::uint64_t size) noexcept;

/// Asks the file system to keep room for `size` bytes of the regular file
/// open on `fd` (for writing) without changing its size, so that writing it
/// does not grow it piece by piece. A hint: nothing is told when it cannot.
void reserveSpace(int fd, std::uint64_t size) noexcept;

/// Reads up to `size` bytes at `offset` without moving the file's position
/// (any thread may call it at the same time); 0 at the end of the file, -1
/// with lastError() set on a failure. Interrupted reads are retried.
std::ptrdiff_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) noexcept;

/// The processors this process may run on (its affinity mask, so a run pinned
/// to some processors uses those); at least 1.
unsigned availableProcessors() noexcept;

/// Whether a read of `fd` would return at once (bytes or the end are there).
/// False when that cannot be told, so a caller flushes before every read.
bool inputReady(int fd) noexcept;

/// Waits until `fd` has input, or a stop was asked for (see catchStopSignals);
/// false in the second case. Without a way to wait for both, returns true at
/// once and the read that follows waits.
bool waitForInput(int fd) noexcept;

/// An anonymous temporary file for reading and writing, in $TMPDIR (or the
/// system's temporary folder), gone once closed; -1 when none can be made.
int openTemporaryFile() noexcept;

/// Turns the signals that end a run (interrupt, termination, hangup, and a
/// broken pipe) into a stop request: from now on they set stopSignal(), and
/// reads and writes they interrupt return -1 with an interruption error in
/// place of being retried. A signal that was ignored stays ignored.
void catchStopSignals() noexcept;

/// Gives the signals of catchStopSignals their default action back.
void releaseStopSignals() noexcept;

/// The signal that asked the run to stop, 0 when none did. Any thread may ask.
int stopSignal() noexcept;

/// Keeps the stop signals away from the calling thread (and the threads it
/// starts from now on), or lets them in again, so that they interrupt the
/// main thread's reads and writes.
void holdStopSignals(bool hold) noexcept;

/// Ends the process by `signal`, with its default action, as if the signal
/// had never been caught.
[[noreturn]] void endBySignal(int signal) noexcept;

}  // namespace verinum::sys

#endif  // VERINUM_SYSTEM_H_
