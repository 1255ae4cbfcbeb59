#ifndef VERINUM_BATCH_H_
#define VERINUM_BATCH_H_

#include <string_view>

#include "exit_status.h"
#include "line_reader.h"
#include "output.h"

namespace verinum {

/// The number of a batch line: its text before the first comma, or the whole
/// line when it has none.
std::string_view extractNum(std::string_view line) noexcept;

/// The keyword of a batch line: its text after the first comma, empty when it
/// has none.
std::string_view extractOption(std::string_view line) noexcept;

/// Reports every line of `lines`: a newline and the report on `console`, the
/// report and a newline in `file` (when it is open). A line whose keyword is
/// unknown has an empty report. Stops early only when the console fails.
void checkLines(LineReader& lines, Output& console, Output& file);

/// Batch mode: checks the file at `inputPath` ("-" for standard input) and
/// writes the reports to `console` and, when `outputPath` is not null, to
/// that file. The output file is not opened when it is the input file.
ExitStatus runBatch(const char* inputPath, const char* outputPath, Output& console);

}  // namespace verinum

#endif  // VERINUM_BATCH_H_
