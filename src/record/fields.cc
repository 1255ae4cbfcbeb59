#include "record/fields.h"

#include "record/outcome.h"

namespace verinum {

std::optional<char> expectedCharacter(const Record& record) noexcept {
  if (record.type == nullptr) return std::nullopt;
  // The verdict already tells it for a valid number or an answered query.
  if (record.result.verdict == Verdict::valid) return record.checked.back() == 'x' ? 'X' : record.checked.back();
  if (record.result.verdict == Verdict::checksum) {
    return record.result.checksum == 10 ? 'X' : static_cast<char>('0' + record.result.checksum);
  }
  const std::string_view number = record.checked;
  if (number.empty()) return std::nullopt;
  return checkCharacter(record.type->type, number.substr(0, number.size() - 1));
}

std::string_view verdictName(const Record& record) noexcept { return outcomeWordOf(record).view(); }

std::string detectedLabels(const Record& record, ReportMode mode) {
  std::string labels;
  for (const Type type : record.detected) {
    if (!labels.empty()) labels += ", ";
    labels += labelIn(kNumberTypes[static_cast<std::size_t>(type)], mode);
  }
  return labels;
}

std::optional<std::string> convertedOf(const Record& record, const NumberType* to) {
  // A number too long to hold is a bank card (the only type of any length),
  // which converts only to itself: it is reported, but not written again.
  if (to == nullptr || record.type == nullptr || record.result.verdict != Verdict::valid || record.standIn) {
    return std::nullopt;
  }
  return convert(record.type->type, record.checked, to->type);
}

}  // namespace verinum
