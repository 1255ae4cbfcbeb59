#include "report.h"

namespace verinum {

namespace {

void appendDecimal(std::string& out, int value) {
  if (value < 0) out += '-';
  unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char digits[12];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  out.append(p, end);
}

std::string_view verdictText(Verdict verdict, bool single) {
  switch (verdict) {
    case Verdict::valid: return single ? " VALID" : "VALID";
    case Verdict::invalid: return "INVALID";
    case Verdict::badLength:
    case Verdict::checksum: break;
  }
  return "INVALID LENGTH";
}

}  // namespace

void appendReport(std::string& out, const NumberType& type, ReportMode mode, std::string_view number,
                  CheckResult result) {
  const bool single = mode == ReportMode::single;
  out += '\n';
  out += number;
  out += " (";
  if (result.verdict == Verdict::checksum) {
    out += single ? type.checksumLabel : type.batchChecksumLabel;
    out += "): checksum => ";
    appendDecimal(out, result.checksum);
    out += '\n';
    return;
  }
  out += single ? type.label : type.batchLabel;
  out += ") - ";
  out += verdictText(result.verdict, single);
  if (single) out += '\n';
}

}  // namespace verinum
