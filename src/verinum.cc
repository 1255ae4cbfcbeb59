// The nine check-digit rules and the digit codec.
#include "verinum/verinum.h"

#include <algorithm>

namespace verinum {

int char2int(char c) noexcept { return c >= '0' && c <= '9' ? c - '0' : -1; }

char int2char(int value) noexcept {
  return value >= 0 && value <= 9 ? static_cast<char>('0' + value) : '\0';
}

namespace {

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return char2int(c) >= 0; });
}

// The complement of a remainder mod m: 0 stays 0, r becomes m - r.
int complement(int remainder, int m) { return remainder == 0 ? 0 : m - remainder; }

// Luhn (ISO/IEC 7812-1): from the right, every second digit doubled, the
// digits of each product added.
int luhnValue(std::string_view body) {
  int sum = 0;
  int weight = 2;
  for (auto it = body.rbegin(); it != body.rend(); ++it) {
    const int p = char2int(*it) * weight;
    sum += p > 9 ? p / 10 + p % 10 : p;
    weight = 3 - weight;
  }
  return complement(sum % 10, 10);
}

// ISBN-10 (ISO 2108): weights 1..9 over the first nine digits, mod 11.
int isbn10Value(std::string_view body) {
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i) sum += static_cast<int>(i + 1) * char2int(body[i]);
  return sum % 11;
}

// ISSN (ISO 3297): weights 8..2 over the first seven digits, 11 - (sum mod 11).
int issnValue(std::string_view body) {
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i) sum += static_cast<int>(8 - i) * char2int(body[i]);
  return complement(sum % 11, 11);
}

// EAN-13 and ISBN-13: weights 1, 3, 1, 3, ... from the left, mod 10.
int ean13Value(std::string_view body) {
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i) sum += (i % 2 == 0 ? 1 : 3) * char2int(body[i]);
  return complement(sum % 10, 10);
}

// UPC-A: weights 3, 1, 3, 1, ... from the left, mod 10.
int upcAValue(std::string_view body) {
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i) sum += (i % 2 == 0 ? 3 : 1) * char2int(body[i]);
  return complement(sum % 10, 10);
}

// USPS money order: the sum of the first ten digits, mod 9.
int uspsmoValue(std::string_view body) {
  int sum = 0;
  for (char c : body) sum += char2int(c);
  return sum % 9;
}

// ABA routing number: 7 x (d1 + d4 + d7) + 3 x (d2 + d5 + d8) + 9 x (d3 + d6), mod 10.
int routingValue(std::string_view body) {
  static constexpr int kWeights[] = {7, 3, 9};
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i) sum += kWeights[i % 3] * char2int(body[i]);
  return sum % 10;
}

}  // namespace

const CheckRule kBankCardRule{0, false, false, &luhnValue};
const CheckRule kImeiRule{15, false, false, &luhnValue};
const CheckRule kIsbn10Rule{10, true, true, &isbn10Value};
const CheckRule kIssnRule{8, true, true, &issnValue};
const CheckRule kIsbn13Rule{13, true, false, &ean13Value};
const CheckRule kEanRule{13, true, false, &ean13Value};
const CheckRule kUpcARule{12, true, false, &upcAValue};
const CheckRule kUspsmoRule{11, true, false, &uspsmoValue};
const CheckRule kRoutingRule{9, true, false, &routingValue};

CheckResult check(const CheckRule& rule, std::string_view number) noexcept {
  if (rule.length != 0 && number.size() != rule.length) return {Verdict::badLength};
  if (number.empty()) return {Verdict::invalid};
  const std::string_view body = number.substr(0, number.size() - 1);
  if (!allDigits(body)) return {Verdict::invalid};
  const char last = number.back();
  const int value = rule.checkValue(body);
  if (rule.answersQuery && last == kQueryMarker) return {Verdict::checksum, value};
  const int given = rule.tenAsX && (last == 'X' || last == 'x') ? 10 : char2int(last);
  if (given < 0 || given != value) return {Verdict::invalid};
  return {Verdict::valid};
}

int toCode(CheckResult result) noexcept {
  switch (result.verdict) {
    case Verdict::valid: return CHECK_VALID;
    case Verdict::invalid: return CHECK_INVALID;
    case Verdict::badLength: return CHECK_BAD_LENGTH;
    case Verdict::checksum: return result.checksum;
  }
  return CHECK_INVALID;
}

int ibm_mod10(std::string_view number) noexcept { return toCode(check(kBankCardRule, number)); }
int imei(std::string_view number) noexcept { return toCode(check(kImeiRule, number)); }
int isbn_10(std::string_view number) noexcept { return toCode(check(kIsbn10Rule, number)); }
int issn(std::string_view number) noexcept { return toCode(check(kIssnRule, number)); }
int isbn_13(std::string_view number) noexcept { return toCode(check(kIsbn13Rule, number)); }
int ean(std::string_view number) noexcept { return toCode(check(kEanRule, number)); }
int upc_a(std::string_view number) noexcept { return toCode(check(kUpcARule, number)); }
int uspsmo(std::string_view number) noexcept { return toCode(check(kUspsmoRule, number)); }
int routing(std::string_view number) noexcept { return toCode(check(kRoutingRule, number)); }

int ibm_mod10_checksum(std::string_view number) noexcept {
  return luhnValue(number.substr(0, number.empty() ? 0 : number.size() - 1));
}

}  // namespace verinum
