// The nine validators and the digit codec on arbitrary bytes, each verdict
// checked against a plain second implementation of the same rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "number_types.h"
#include "verinum/verinum.h"

namespace {

using verinum::CheckResult;
using verinum::Verdict;

int digit(char c) { return c - '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The check value of the digits `body` for the type with batch keyword `keyword`.
int referenceValue(std::string_view keyword, const std::string& body) {
  int sum = 0;
  const int n = static_cast<int>(body.size());
  if (keyword == "imei" || keyword == "bankcrd") {
    for (int i = 0; i < n; ++i) {
      int d = digit(body[static_cast<std::size_t>(n - 1 - i)]);
      if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
      sum += d;
    }
    return (10 - sum % 10) % 10;
  }
  if (keyword == "isbn10") {
    for (int i = 0; i < n; ++i) sum += (i + 1) * digit(body[static_cast<std::size_t>(i)]);
    return sum % 11;
  }
  if (keyword == "issn") {
    for (int i = 0; i < n; ++i) sum += (8 - i) * digit(body[static_cast<std::size_t>(i)]);
    return (11 - sum % 11) % 11;
  }
  if (keyword == "isbn13" || keyword == "ean" || keyword == "upc") {
    const int first = keyword == "upc" ? 3 : 1;
    for (int i = 0; i < n; ++i) sum += (i % 2 == 0 ? first : 4 - first) * digit(body[static_cast<std::size_t>(i)]);
    return (10 - sum % 10) % 10;
  }
  if (keyword == "uspsmo") {
    for (char c : body) sum += digit(c);
    return sum % 9;
  }
  // routing
  const int weights[] = {7, 3, 9};
  for (int i = 0; i < n; ++i) sum += weights[i % 3] * digit(body[static_cast<std::size_t>(i)]);
  return sum % 10;
}

CheckResult reference(const verinum::NumberType& type, const std::string& number) {
  const std::string_view keyword = type.keyword;
  const std::size_t length = keyword == "imei"                         ? 15
                             : keyword == "issn"                       ? 8
                             : keyword == "isbn10"                     ? 10
                             : keyword == "isbn13" || keyword == "ean" ? 13
                             : keyword == "upc"                        ? 12
                             : keyword == "uspsmo"                     ? 11
                             : keyword == "routing"                    ? 9
                                                                       : 0;
  const bool queries = keyword != "imei" && keyword != "bankcrd";
  const bool x = keyword == "isbn10" || keyword == "issn";
  if (length != 0 && number.size() != length) return {Verdict::badLength};
  if (number.empty()) return {Verdict::invalid};
  const std::string body = number.substr(0, number.size() - 1);
  for (char c : body) {
    if (!isDigit(c)) return {Verdict::invalid};
  }
  const char last = number.back();
  const int value = referenceValue(keyword, body);
  if (queries && last == '*') return {Verdict::checksum, value};
  int given = -1;
  if (isDigit(last)) given = digit(last);
  if (x && (last == 'X' || last == 'x')) given = 10;
  return {given == value ? Verdict::valid : Verdict::invalid};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string number(reinterpret_cast<const char*>(data), size);
  for (const char c : number) {
    const int d = verinum::char2int(c);
    if (d != (isDigit(c) ? digit(c) : -1)) std::abort();
    if (verinum::int2char(static_cast<signed char>(c)) != (c >= 0 && c <= 9 ? '0' + c : '\0')) std::abort();
  }
  for (const verinum::NumberType& type : verinum::kNumberTypes) {
    const CheckResult got = verinum::check(*type.rule, number);
    if (got.verdict == Verdict::checksum && (got.checksum < 0 || got.checksum > 10)) std::abort();
    if (!(got == reference(type, number))) std::abort();
  }
  return 0;
}
