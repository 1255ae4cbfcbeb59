// The process on Windows: its UTF-16 command line in UTF-8, its standard
// descriptors, its processors.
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

#include <string>
#include <thread>
#include <vector>

#include "platform/io.h"
#include "platform/process.h"
#include "platform/win32.h"

namespace verinum::sys {

using namespace win32;  // NOLINT(google-build-using-namespace): the platform's own helpers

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

}  // namespace verinum::sys
