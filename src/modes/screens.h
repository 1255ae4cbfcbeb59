#ifndef VERINUM_SCREENS_H_
#define VERINUM_SCREENS_H_

#include "platform/keystroke.h"
#include "sinks/output.h"

namespace verinum {

/// Prints the help screen, pausing for one key between its two pages.
void usage(Output& console, KeySource& keys);

/// Prints the version screen.
void version(Output& console);

}  // namespace verinum

#endif  // VERINUM_SCREENS_H_
