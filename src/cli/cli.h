#ifndef VERINUM_CLI_H_
#define VERINUM_CLI_H_

#include "cli/settings.h"
#include "modes/exit_status.h"
#include "platform/keystroke.h"
#include "sinks/output.h"

namespace verinum {

/// The streams a run talks through.
struct Console {
  Output& out;               ///< Reports, screens and, in text, messages.
  Output& err;               ///< Messages beside CSV and JSON, summaries.
  KeySource& keys;           ///< The pauses' keys.
  bool stdinClosed = false;  ///< Standard input was closed at start.
};

/// Runs the command line `args`: the option found first in the order -i,
/// -version, the type options, -createNumMod10 decides the run, and -o names
/// an output file for any of them. Writes to `console`, which the caller
/// flushes.
ExitStatus run(Args args, const Console& console);

/// The whole program: run() on the standard descriptors, then one line on
/// standard error if standard output failed.
int realMain(int argc, char** argv);

}  // namespace verinum

#endif  // VERINUM_CLI_H_
