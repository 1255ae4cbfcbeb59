#ifndef VERINUM_REPORT_H_
#define VERINUM_REPORT_H_

#include <array>
#include <string>
#include <string_view>

#include "number_types.h"

namespace verinum {

/// Single-number reports end in a newline and put two blanks before VALID;
/// batch reports end without one (but for the checksum line) and put one.
enum class ReportMode { single, batch };

/// A report is a newline, the number, the suffix of its verdict and, on the
/// checksum line, the value and a newline. The suffix of the checksum line is
/// the text between the number and the value.
std::string reportSuffix(const NumberType& type, ReportMode mode, Verdict verdict);

/// Appends the report of `result` on `number` of `type` to `out`. The number
/// is copied byte for byte, NUL and other control bytes included.
void appendReport(std::string& out, const NumberType& type, ReportMode mode, std::string_view number,
                  CheckResult result);

/// Writes `value` in decimal at the end of `buffer`; returns the digits.
std::string_view formatDecimal(int value, std::array<char, 12>& buffer) noexcept;

/// The suffixes of one mode for every type, made once for a whole run.
class ReportBook {
 public:
  explicit ReportBook(ReportMode mode);
  [[nodiscard]] std::string_view suffix(const NumberType& type, Verdict verdict) const {
    return suffixes_[static_cast<std::size_t>(&type - kNumberTypes.data())][static_cast<std::size_t>(verdict)];
  }

 private:
  std::array<std::array<std::string, 4>, kNumberTypes.size()> suffixes_;
};

}  // namespace verinum

#endif  // VERINUM_REPORT_H_
