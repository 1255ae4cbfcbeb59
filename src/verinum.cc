// The nine check-digit rules and the digit codec.
#include "verinum/verinum.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace verinum {

int char2int(char c) noexcept { return c >= '0' && c <= '9' ? c - '0' : -1; }

char int2char(int value) noexcept { return value >= 0 && value <= 9 ? static_cast<char>('0' + value) : '\0'; }

namespace {

bool allDigits(std::string_view text) {
  // Eight bytes at a time, the last eight overlapping the others: each must
  // have the high nibble 3, and keep it when 6 is added (0x30..0x39).
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0U;
  constexpr std::uint64_t kThrees = 0x3030303030303030U;
  constexpr std::uint64_t kSixes = 0x0606060606060606U;
  const auto digits8 = [&](std::size_t at) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + at, 8);
    return (x & kHigh) == kThrees && ((x + kSixes) & kHigh) == kThrees;
  };
  if (text.size() < 8) {
    bool all = true;
    for (const char c : text) all &= static_cast<unsigned char>(c - '0') <= 9;
    return all;
  }
  for (std::size_t i = 0; i + 8 < text.size(); i += 8) {
    if (!digits8(i)) return false;
  }
  return digits8(text.size() - 8);
}

// The complement of a remainder mod m: 0 stays 0, r becomes m - r.
int complement(int remainder, int m) { return remainder == 0 ? 0 : m - remainder; }

// The sum of the digits of `body` times `weights`, position by position.
// `body` holds digits only (check() makes sure of it).
template <std::size_t N>
int weightedSum(std::string_view body, const std::array<int, N>& weights) {
  int sum = 0;
  if (body.size() == N) {  // the usual case, a loop of known length
    for (std::size_t i = 0; i < N; ++i) sum += weights[i] * (body[i] - '0');
    return sum;
  }
  const std::size_t n = std::min(body.size(), N);
  for (std::size_t i = 0; i < n; ++i) sum += weights[i] * (body[i] - '0');
  return sum;
}

// Luhn (ISO/IEC 7812-1): from the right, every second digit doubled, the
// digits of each product added (for 10 to 18, the product less 9). A
// non-digit counts as -1.
int luhnValue(std::string_view body) {
  int sum = 0;
  for (std::size_t i = body.size(); i > 0;) {
    const int p = 2 * char2int(body[--i]);
    sum += p > 9 ? p - 9 : p;
    if (i == 0) break;
    sum += char2int(body[--i]);
  }
  return complement(sum % 10, 10);
}

// ISBN-10 (ISO 2108): weights 1..9 over the first nine digits, mod 11.
int isbn10Value(std::string_view body) {
  static constexpr std::array kWeights{1, 2, 3, 4, 5, 6, 7, 8, 9};
  return weightedSum(body, kWeights) % 11;
}

// ISSN (ISO 3297): weights 8..2 over the first seven digits, 11 - (sum mod 11).
int issnValue(std::string_view body) {
  static constexpr std::array kWeights{8, 7, 6, 5, 4, 3, 2};
  return complement(weightedSum(body, kWeights) % 11, 11);
}

// EAN-13 and ISBN-13: weights 1, 3, 1, 3, ... from the left, 10 - (sum mod 10).
int ean13Value(std::string_view body) {
  static constexpr std::array kWeights{1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3};
  return complement(weightedSum(body, kWeights) % 10, 10);
}

// UPC-A: weights 3, 1, 3, 1, ... from the left, 10 - (sum mod 10). For
// digits, a check digit equal to this value is the same as the whole weighted
// sum, the check digit included with weight 1, being a multiple of 10.
int upcAValue(std::string_view body) {
  static constexpr std::array kWeights{3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3};
  return complement(weightedSum(body, kWeights) % 10, 10);
}

// USPS money order: the sum of the first ten digits, mod 9.
int uspsmoValue(std::string_view body) {
  static constexpr std::array kWeights{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  return weightedSum(body, kWeights) % 9;
}

// ABA routing number: 7 x (d1 + d4 + d7) + 3 x (d2 + d5 + d8) + 9 x (d3 + d6), mod 10.
int routingValue(std::string_view body) {
  static constexpr std::array kWeights{7, 3, 9, 7, 3, 9, 7, 3};
  return weightedSum(body, kWeights) % 10;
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
