#include "report.h"

namespace verinum {

std::string_view formatDecimal(int value, std::array<char, 12>& buffer) noexcept {
  unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char* const end = buffer.data() + buffer.size();
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return {p, static_cast<std::size_t>(end - p)};
}

std::string reportSuffix(const NumberType& type, ReportMode mode, Verdict verdict) {
  const bool single = mode == ReportMode::single;
  std::string suffix = " (";
  if (verdict == Verdict::checksum) {
    suffix += single ? type.checksumLabel : type.batchChecksumLabel;
    return suffix + "): checksum => ";
  }
  suffix += single ? type.label : type.batchLabel;
  suffix += ") - ";
  switch (verdict) {
    case Verdict::valid: suffix += single ? " VALID" : "VALID"; break;
    case Verdict::invalid: suffix += "INVALID"; break;
    case Verdict::badLength:
    case Verdict::checksum: suffix += "INVALID LENGTH"; break;
  }
  if (single) suffix += '\n';
  return suffix;
}

void appendReport(std::string& out, const NumberType& type, ReportMode mode, std::string_view number,
                  CheckResult result) {
  out += '\n';
  out += number;
  out += reportSuffix(type, mode, result.verdict);
  if (result.verdict == Verdict::checksum) {
    std::array<char, 12> digits;
    out += formatDecimal(result.checksum, digits);
    out += '\n';
  }
}

ReportBook::ReportBook(ReportMode mode) {
  for (std::size_t t = 0; t < kNumberTypes.size(); ++t) {
    for (const Verdict v : {Verdict::valid, Verdict::invalid, Verdict::badLength, Verdict::checksum}) {
      suffixes_[t][static_cast<std::size_t>(v)] = reportSuffix(kNumberTypes[t], mode, v);
    }
  }
}

}  // namespace verinum
