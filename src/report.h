#ifndef VERINUM_REPORT_H_
#define VERINUM_REPORT_H_

#include <string>
#include <string_view>

#include "number_types.h"

namespace verinum {

/// Single-number reports end in a newline and put two blanks before VALID;
/// batch reports end without one (but for the checksum line) and put one.
enum class ReportMode { single, batch };

/// Appends the report of `result` on `number` of `type` to `out`. The number
/// is copied byte for byte, NUL and other control bytes included.
void appendReport(std::string& out, const NumberType& type, ReportMode mode, std::string_view number,
                  CheckResult result);

}  // namespace verinum

#endif  // VERINUM_REPORT_H_
