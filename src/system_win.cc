// The operating system on Windows. Descriptors are the C runtime's, but every
// read and write goes to the Win32 handle beneath, so that no text mode,
// CRLF translation or Ctrl-Z end of file stands between the program and its
// files: the bytes are those of the POSIX build. Paths and the command line
// are UTF-8, turned into UTF-16 at the Win32 call.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system.h"

namespace verinum::sys {

namespace {

// One Win32 call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int lastError_ = 0;

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

int fail(DWORD error) {
  lastError_ = errnoOf(error);
  return -1;
}

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX));
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

HANDLE handleOf(int fd) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives handles as integers.
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A standard descriptor of a program started without that handle has none,
// or the C runtime's mark -2 for it.
bool hasHandle(int fd) {
  const std::intptr_t raw = _get_osfhandle(fd);
  return raw != 0 && raw != -1 && raw != -2;
}

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor for `handle`, which it then owns; -1 when none is free.
int adopt(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    lastError_ = EMFILE;
  }
  return fd;
}

std::optional<FileId> identifyHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return std::nullopt;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info = {};
      if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
      const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                    directory ? FileKind::directory : FileKind::regular};
    }
    // Pipes and character devices have no file index: each open one is a
    // file of its own. The null device is the character device that is no
    // console.
    case FILE_TYPE_PIPE: return FileId{~std::uint64_t{0}, reinterpret_cast<std::uintptr_t>(h), FileKind::pipe};
    case FILE_TYPE_CHAR:
      return FileId{~std::uint64_t{0}, reinterpret_cast<std::uintptr_t>(h),
                    isConsole(h) ? FileKind::device : FileKind::nullDevice};
    default: return std::nullopt;
  }
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// ReadFile on a console gives bytes in the console's code page: the console
// is read in UTF-16 instead and handed on in UTF-8. Ctrl-Z at the start of
// a read (Ctrl-Z, Enter) is the console's end of input.
struct ConsoleReader {
  std::string pending;
  bool ended = false;

  std::ptrdiff_t read(HANDLE h, char* buffer, std::size_t size) {
    while (pending.empty() && !ended) {
      wchar_t wide[4096];
      DWORD n = 0;
      if (!ReadConsoleW(h, wide, static_cast<DWORD>(std::size(wide)), &n, nullptr)) return fail(GetLastError());
      if (n == 0 || wide[0] == L'\x1a') {
        ended = true;
      } else {
        pending = narrow(std::wstring_view(wide, n));
      }
    }
    const std::size_t taken = std::min(size, pending.size());
    std::memcpy(buffer, pending.data(), taken);
    pending.erase(0, taken);
    return static_cast<std::ptrdiff_t>(taken);
  }
};

// WriteFile on a console shows bytes in the console's code page: UTF-8 is
// turned into UTF-16 for it instead. A character cut by the end of a write
// waits for the rest in `partial`.
struct ConsoleWriter {
  std::string partial;

  // The length of the longest prefix of `bytes` that ends no UTF-8 sequence early.
  static std::size_t completePrefix(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
      const auto c = static_cast<unsigned char>(bytes[size - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return length > back ? size - back : size;
    }
    return size;
  }

  bool write(HANDLE h, std::string_view bytes) {
    partial.append(bytes);
    const std::size_t complete = completePrefix(partial);
    const std::wstring wide = widen(std::string_view(partial).substr(0, complete));
    partial.erase(0, complete);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD n = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 15));
      if (!WriteConsoleW(h, wide.data() + done, chunk, &n, nullptr) || n == 0) {
        fail(GetLastError());
        return false;
      }
      done += n;
    }
    return true;
  }
};

ConsoleReader consoleIn;
ConsoleWriter consoleOut[2];  // standard output and standard error

}  // namespace

std::optional<FileId> identify(const char* path) noexcept {
  // No access but to attributes: a file that cannot be read is identified
  // too, and opening it does not block or change it.
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    fail(GetLastError());
    return std::nullopt;
  }
  std::optional<FileId> id = identifyHandle(h);
  if (id && (id->kind == FileKind::pipe || id->kind == FileKind::device)) id->index = 0;
  CloseHandle(h);
  return id;
}

std::optional<FileId> identify(int fd) noexcept { return identifyHandle(handleOf(fd)); }

std::string_view lastComponent(std::string_view path) noexcept {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::optional<FileId> parentOf(const char* path) noexcept {
  std::string_view p(path);
  while (p.size() > 1 && isSeparator(p.back())) p.remove_suffix(1);
  const std::size_t cut = p.find_last_of("/\\:");
  std::string parent;
  if (cut == std::string_view::npos) {
    parent = ".";
  } else if (p[cut] == ':') {
    parent = std::string(p.substr(0, cut + 1)) + ".";  // "C:name": the current folder of drive C
  } else {
    // "\name" and "C:\name" keep their separator: the root of a drive.
    const bool root = cut == 0 || (cut == 2 && p[1] == ':');
    parent = std::string(p.substr(0, root ? cut + 1 : cut));
  }
  return identify(parent.c_str());
}

std::string followLinks(const char* path) {
  // Windows keeps the target of a symbolic link in reparse data that only
  // DeviceIoControl reads; that is not done here, so a link is taken as
  // named. Links to files that exist are still the same file by identify().
  return path;
}

int openForReading(const char* path) noexcept {
  // A folder cannot be opened this way (access is denied), as wanted.
  return adopt(CreateFileW(widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
               _O_RDONLY);
}

int openForWriting(const char* path) noexcept {
  return adopt(CreateFileW(widen(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr),
               _O_WRONLY);
}

int openForOverwriting(const char* path) noexcept { return openForWriting(path); }

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) noexcept {
  HANDLE h = handleOf(fd);
  if (fd == kStdin && isConsole(h)) return consoleIn.read(h, buffer, size);
  DWORD n = 0;
  if (ReadFile(h, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, nullptr)) return n;
  const DWORD error = GetLastError();
  // A pipe whose writer has gone is at its end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return fail(error);
}

std::ptrdiff_t writeSome(int fd, const char* bytes, std::size_t size) noexcept {
  HANDLE h = handleOf(fd);
  if ((fd == kStdout || fd == kStderr) && isConsole(h)) {
    const std::string_view part(bytes, std::min(size, kMaxTransfer));
    return consoleOut[fd - kStdout].write(h, part) ? static_cast<std::ptrdiff_t>(part.size()) : -1;
  }
  DWORD n = 0;
  if (WriteFile(h, bytes, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, nullptr)) return n;
  return fail(GetLastError());
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

std::optional<MappedFile> mapForReading(int fd) noexcept {
  HANDLE h = handleOf(fd);
  LARGE_INTEGER size = {};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart <= 0) return std::nullopt;
  // The view keeps the mapping alive once its handle is closed.
  HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return std::nullopt;
  const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (data == nullptr) return std::nullopt;
  return MappedFile(static_cast<const char*>(data), static_cast<std::size_t>(size.QuadPart));
}

bool closeFile(int fd) noexcept {
  if (_close(fd) == 0) return true;
  lastError_ = errno;
  return false;
}

int lastError() noexcept { return lastError_; }

std::string_view describeError(int err) noexcept {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called from the main thread only.
  return std::strerror(err);
}

std::span<const char* const> arguments(int argc, char** argv) {
  // The C runtime's narrow argv is in the ANSI code page, where characters
  // outside it are lost, and MinGW's expands wildcards: neither is used.
  static std::vector<std::string> texts;
  static std::vector<const char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, static_cast<std::size_t>(argc)};
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(narrow(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  pointers.resize(texts.size());
  std::transform(texts.begin(), texts.end(), pointers.begin(), [](const std::string& text) { return text.c_str(); });
  return pointers;
}

StandardState prepareStandardFiles() noexcept {
  StandardState state;
  for (int fd = kStdin; fd <= kStderr; ++fd) {
    if (!hasHandle(fd)) {
      if (fd == kStdin) state.stdinClosed = true;
      if (fd == kStdout) state.stdoutClosed = true;
      const int null = adopt(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr),
                             _O_RDWR);
      if (null >= 0 && null != fd) {
        _dup2(null, fd);
        _close(null);
      }
    }
    _setmode(fd, _O_BINARY);
  }
  return state;
}

// --- batch runs on large inputs

std::optional<std::uint64_t> regularFileSize(int fd) noexcept {
  HANDLE h = handleOf(fd);
  LARGE_INTEGER size = {};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::uint64_t> currentOffset(int fd) noexcept {
  HANDLE h = handleOf(fd);
  LARGE_INTEGER at = {};
  if (GetFileType(h) != FILE_TYPE_DISK || !SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT)) return std::nullopt;
  return static_cast<std::uint64_t>(at.QuadPart);
}

bool seekTo(int fd, std::uint64_t offset) noexcept {
  LARGE_INTEGER to = {};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handleOf(fd), to, nullptr, FILE_BEGIN) != 0;
}

std::ptrdiff_t writeWithin(int fd, const char* bytes, std::size_t size, int milliseconds) noexcept {
  // No wait with a time limit on a console or pipe handle: a plain write.
  static_cast<void>(milliseconds);
  return writeSome(fd, bytes, size);
}

bool truncateFile(int fd, std::uint64_t size) noexcept {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end) != 0;
}

void reserveSpace(int fd, std::uint64_t size) noexcept {
  static_cast<void>(fd);
  static_cast<void>(size);
}

std::ptrdiff_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) noexcept {
  // A read at an offset of a handle opened for plain reads moves its file
  // pointer too: it is put back, for the reads in order that may follow.
  // Threads that read at offsets at once leave it to a caller that seeks
  // (seekTo) before it reads on.
  HANDLE h = handleOf(fd);
  LARGE_INTEGER was = {};
  const bool known = SetFilePointerEx(h, LARGE_INTEGER{}, &was, FILE_CURRENT) != 0;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  const bool read = ReadFile(h, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, &at) != 0;
  const DWORD error = read ? ERROR_SUCCESS : GetLastError();
  if (known) SetFilePointerEx(h, was, nullptr, FILE_BEGIN);
  if (read) return n;
  if (error == ERROR_HANDLE_EOF) return 0;
  return fail(error);
}

unsigned availableProcessors() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

bool inputReady(int fd) noexcept {
  HANDLE h = handleOf(fd);
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return true;  // its end, or a failure to read
      return available != 0;
    }
    default: return false;  // a console cannot tell
  }
}

bool waitForInput(int /*fd*/) noexcept { return stopSignal() == 0; }

int openTemporaryFile() noexcept {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts.
  const char* dir = std::getenv("TMPDIR");
  std::wstring folder;
  if (dir != nullptr && *dir != '\0') {
    folder = widen(dir);
  } else {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) return fail(GetLastError());
    folder.assign(path, length);
  }
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(folder.c_str(), L"vrn", 0, name) == 0) return fail(GetLastError());
  // Gone once closed, and kept in memory while the system can.
  return adopt(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
               _O_RDWR);
}

// --- stops: Ctrl-C and Ctrl-Break at the console. A process started with
// Ctrl-C ignored gets no event for it, so an inherited ignore stays.

namespace {

std::atomic<int> stopRequest{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing: the default, which ends the process
  int none = 0;
  stopRequest.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
  return TRUE;
}

}  // namespace

void catchStopSignals() noexcept { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void releaseStopSignals() noexcept { SetConsoleCtrlHandler(onConsoleEvent, FALSE); }

int stopSignal() noexcept { return stopRequest.load(); }

void holdStopSignals(bool /*hold*/) noexcept {}  // console events come on a thread of their own

void endBySignal(int /*signal*/) noexcept {
  // The status of a process that Ctrl-C ends.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace verinum::sys
