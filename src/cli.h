#ifndef VERINUM_CLI_H_
#define VERINUM_CLI_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "exit_status.h"
#include "keystroke.h"
#include "output.h"

namespace verinum {

/// The argument vector, the program's name first.
using Args = std::span<const char* const>;

/// The index of the last argument equal to `option`, from 1 on; 0 when there
/// is none. Any argument can match, one that stands as another's value too.
std::size_t checkArg(std::string_view option, Args args) noexcept;

/// The streams a run talks through.
struct Console {
  Output& out;               ///< Reports, screens and, in text, messages.
  KeySource& keys;           ///< The pauses' keys.
  bool stdinClosed = false;  ///< Standard input was closed at start.
};

/// Runs the command line `args`: the option found first in the order -i,
/// -version, the type options, -createNumMod10 decides the run, and -o names
/// an output file for any of them. Writes to `console.out`, which the caller
/// flushes.
ExitStatus run(Args args, const Console& console);

/// The whole program: run() on standard output and standard input, then one
/// line on standard error if standard output failed.
int realMain(int argc, char** argv);

}  // namespace verinum

#endif  // VERINUM_CLI_H_
