/*
 * Turns finished check records into report bytes. The factory picks a writer, and the CSV and JSON
 * writers append one record per call to the caller's ByteBuffer. Both take the verdict word from
 * verdictName() and the check character from expectedCharacter(), while appendCsvField() and
 * appendJsonString() do the escaping. The CSV header comes from begin(), so that has to run once
 * before the first append().
 */
#include "formats.h"

#include <algorithm>
#include <array>
#include <string>

#include "tally.h"

namespace verinum {

std::unique_ptr<ReportWriter> makeWriter(Format format, ReportMode mode) {
  switch (format) {
    case Format::csv: return std::make_unique<CsvReports>();
    case Format::json: return std::make_unique<JsonReports>();
    case Format::text: break;
  }
  return std::make_unique<TextReports>(mode);
}

std::optional<char> expectedCharacter(const Record& record) noexcept {
  if (record.type == nullptr) return std::nullopt;
  const CheckRule& rule = *record.type->rule;
  const std::string_view number = record.checked;
  // A rule length of 0 accepts every length but zero. Without the empty test, size() - 1 would
  // wrap around and an empty number would reach checkValue() with an empty body.
  if (number.empty() || (rule.length != 0 && number.size() != rule.length)) return std::nullopt;
  const std::string_view body = number.substr(0, number.size() - 1);
  if (!std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const int value = rule.checkValue(body);
  // Ten has no single digit, and '0' + 10 would give ':'. So 7 becomes '7' and 10 becomes 'X'.
  return value == 10 ? 'X' : static_cast<char>('0' + value);
}

std::string_view verdictName(const Record& record) noexcept {
  switch (outcomeOf(record)) {
    case Outcome::valid: return "valid";
    case Outcome::invalid: return "invalid";
    case Outcome::invalidLength: return "invalid_length";
    case Outcome::checksum: return "checksum";
    case Outcome::unknownType: break;
  }
  return "unknown_type";
}

void appendCsvField(ByteBuffer& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push('"');
  for (std::size_t at = 0;;) {
    const std::size_t quote = field.find('"', at);
    // After the last quote, `quote` is npos, and substr() cuts the oversized count to what
    // remains. The field a"b is written as "a""b".
    out.append(field.substr(at, quote - at));
    if (quote == std::string_view::npos) break;
    out.append("\"\"");
    at = quote + 1;
  }
  out.push('"');
}

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, 0 when there
// is none (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t utf8Length(std::string_view s) {
  // Needs a non-empty `s`. The cast matters where char is signed: bytes from 0x80 up would compare
  // as negative.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char b = byte(0);
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF only continue a sequence, so
  // all of these fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) return continuation(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (b == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (b == 0xED && byte(1) > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (b == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (b == 0xF4 && byte(1) > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

void appendEscape(ByteBuffer& out, unsigned code) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  const char escape[6] = {
      '\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
  out.append(std::string_view(escape, sizeof escape));
}

void appendNullable(ByteBuffer& out, std::optional<std::string_view> value) {
  if (value) {
    appendJsonString(out, *value);
  } else {
    out.append("null");
  }
}

void appendLine(ByteBuffer& out, std::uint64_t line) {
  std::array<char, 20> digits;
  // Digits are filled in from the end, lowest first. Twenty places hold the largest 64-bit value,
  // and the loop body runs once even for 0.
  char* p = digits.data() + digits.size();
  do {
    *--p = static_cast<char>('0' + line % 10);
    line /= 10;
  } while (line != 0);
  out.append(std::string_view(p, static_cast<std::size_t>(digits.data() + digits.size() - p)));
}

}  // namespace

void appendJsonString(ByteBuffer& out, std::string_view bytes) {
  out.push('"');
  while (!bytes.empty()) {
    const auto b = static_cast<unsigned char>(bytes.front());
    std::size_t length = utf8Length(bytes);
    if (length == 0) {
      appendEscape(out, 0xDC00U + b);
      length = 1;
    } else if (b == '"' || b == '\\') {
      out.push('\\');
      out.push(static_cast<char>(b));
    } else if (b == '\n') {
      out.append("\\n");
    } else if (b == '\r') {
      out.append("\\r");
    } else if (b == '\t') {
      out.append("\\t");
    } else if (b < 0x20) {
      appendEscape(out, b);
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  out.push('"');
}

void CsvReports::begin(ByteBuffer& out) const { out.append("line,number,type,verdict,expected\r\n"); }

void CsvReports::append(ByteBuffer& out, const Record& record) const {
  if (record.line != 0) appendLine(out, record.line);
  out.push(',');
  appendCsvField(out, record.number);
  out.push(',');
  appendCsvField(out, record.keyword);
  out.push(',');
  out.append(verdictName(record));
  out.push(',');
  if (const std::optional<char> expected = expectedCharacter(record);
      expected && record.type != nullptr && record.result.verdict != Verdict::badLength) {
    out.push(*expected);
  }
  out.append("\r\n");
}

void JsonReports::append(ByteBuffer& out, const Record& record) const {
  out.append("{\"line\":");
  if (record.line != 0) {
    appendLine(out, record.line);
  } else {
    out.append("null");
  }
  out.append(",\"number\":");
  appendJsonString(out, record.number);
  out.append(",\"type\":");
  // A missing keyword gives null, while one that is present but empty gives "".
  appendNullable(out, record.hasKeyword ? std::optional<std::string_view>(record.keyword) : std::nullopt);
  out.append(",\"verdict\":\"");
  out.append(verdictName(record));
  out.append("\",\"expected\":");
  // Kept in a named variable because the view built below points into it.
  const std::optional<char> expected = expectedCharacter(record);
  appendNullable(out, expected ? std::optional<std::string_view>(std::string_view(&*expected, 1)) : std::nullopt);
  out.append("}\n");
}

}  // namespace verinum
