#ifndef VERINUM_GENERATE_H_
#define VERINUM_GENERATE_H_

#include <string_view>

#include "exit_status.h"
#include "keystroke.h"
#include "output.h"

namespace verinum {

/// The message for a pattern that cannot be generated from, or an empty view
/// when generation can go ahead.
std::string_view patternMessage(std::string_view pattern) noexcept;

/// Generation mode on a pattern that patternMessage() accepts. A pattern
/// ending in `*` gives one number; one ending in a digit gives pages of ten,
/// as long as the key after each page is "y" or "Y". Every number shown also
/// goes to `file` when it is open; the file is flushed before each wait.
ExitStatus runGenerate(std::string_view pattern, Output& file, Output& console, KeySource& keys);

}  // namespace verinum

#endif  // VERINUM_GENERATE_H_
