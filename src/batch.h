#ifndef VERINUM_BATCH_H_
#define VERINUM_BATCH_H_

#include <string_view>

#include "exit_status.h"
#include "line_reader.h"
#include "output.h"

namespace verinum {

/// Sets `number` to the text of a batch line before its first comma, or to
/// the whole line when it has none, and returns where the keyword starts:
/// just after the comma, or past the end of the line.
std::size_t extractNum(std::string_view line, std::string_view& number) noexcept;

/// The keyword of a batch line: its text from `start` on, empty when `start`
/// is at or past the end.
std::string_view extractOption(std::string_view line, std::size_t start) noexcept;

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
