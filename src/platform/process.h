// The process: its arguments, its standard descriptors, its processors. One
// implementation per platform.
#ifndef VERINUM_PLATFORM_PROCESS_H_
#define VERINUM_PLATFORM_PROCESS_H_

#include <span>

namespace verinum::sys {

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

/// The processors this process may run on (its affinity mask, so a run pinned
/// to some processors uses those); at least 1.
unsigned availableProcessors() noexcept;

}  // namespace verinum::sys

#endif  // VERINUM_PLATFORM_PROCESS_H_
