#ifndef VERINUM_GENERATION_MODE_H_
#define VERINUM_GENERATION_MODE_H_

#include <optional>
#include <string_view>

#include "modes/exit_status.h"
#include "modes/failure.h"
#include "platform/keystroke.h"
#include "sinks/output.h"
#include "verinum/generator.h"

namespace verinum {

/// The failure of a pattern that Pattern::accept() refused for `error`.
Failure patternFailure(PatternError error) noexcept;

/// Generation mode. A pattern
/// ending in `*` gives one number; one ending in a digit gives pages of ten,
/// as long as the key after each page is "y" or "Y". Every number shown also
/// goes to `file` when it is open; the file is flushed before each wait.
ExitStatus runGenerate(const Pattern& pattern, Output& file, Output& console, KeySource& keys);

}  // namespace verinum

#endif  // VERINUM_GENERATION_MODE_H_
