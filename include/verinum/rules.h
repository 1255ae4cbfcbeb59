// The check-digit rules of the number types, each beside its standard. This
// is the engine's inside, in namespace verinum::detail: call check(),
// checkDigit(), checkCharacter(), detect() and convert() from verinum.h.
#ifndef VERINUM_RULES_H_
#define VERINUM_RULES_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "verinum/names.h"
#include "verinum/types.h"

namespace verinum {
inline namespace v1 {
namespace detail {

// --- characters and sums

/// "0".."9" give 0..9; every other character gives -1.
constexpr int digitValue(char c) noexcept { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Eight characters in a 64-bit word, the first in the lowest byte.
inline constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0U;
inline constexpr std::uint64_t kThrees = 0x3030303030303030U;
inline constexpr std::uint64_t kSixes = 0x0606060606060606U;
inline constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFU;

/// Whether words of characters may be used (at run time): the machine keeps
/// the first byte of a word in its lowest bits.
inline constexpr bool kWordsInByteOrder = std::endian::native == std::endian::little;

/// The eight characters at `at` in one word.
inline std::uint64_t loadWord(const char* at) noexcept {
  std::uint64_t x = 0;
  std::memcpy(&x, at, 8);
  return x;
}

/// Zero when the eight bytes of `x` are digits: each has the high nibble 3,
/// and keeps it when 6 is added (0x30..0x39).
constexpr std::uint64_t nonDigits(std::uint64_t x) noexcept {
  return ((x & kHighNibbles) ^ kThrees) | (((x + kSixes) & kHighNibbles) ^ kThrees);
}

/// Whether `text` holds only the digits "0".."9" (an empty text does).
constexpr bool allDigits(std::string_view text) noexcept {
  if (std::is_constant_evaluated() || text.size() < 8) {
    bool all = true;
    for (const char c : text) all &= digitValue(c) >= 0;
    return all;
  }
  // Eight bytes at a time, the last eight overlapping the others.
  for (std::size_t i = 0; i + 8 < text.size(); i += 8) {
    if (nonDigits(loadWord(text.data() + i)) != 0) return false;
  }
  return nonDigits(loadWord(text.data() + text.size() - 8)) == 0;
}

/// The complement of a remainder mod m: 0 stays 0, r becomes m - r.
constexpr int complement(int remainder, int m) noexcept { return remainder == 0 ? 0 : m - remainder; }

/// The GS1 weighted sum, GS1's standard check digit calculation: weights 3, 1, 3, 1, ... from the right of the N digits
/// of `body`, so that the check digit itself would have weight 1.
template <std::size_t N>
constexpr int gs1Sum(std::string_view body) noexcept {
  int sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += ((N - i) % 2 == 1 ? 3 : 1) * (body[i] - '0');
  return sum;
}

/// The weight of position `i` of N body digits in the GS1 sum.
template <std::size_t N>
constexpr unsigned gs1Weight(std::size_t i) noexcept {
  return (N - i) % 2 == 1 ? 3 : 1;
}

/// How many words of eight N body characters take.
template <std::size_t N>
inline constexpr std::size_t kWordCount = (N + 7) / 8;

/// The weights kWeight(i) of N body positions for word-wise sums: for each
/// word of eight, those of its even bytes and those of its odd bytes in
/// 16-bit lanes, the first byte's in the highest lane.
template <std::size_t N, auto kWeight>
constexpr std::array<std::array<std::uint64_t, 2>, kWordCount<N>> laneWeights() noexcept {
  std::array<std::array<std::uint64_t, 2>, kWordCount<N>> lanes{};
  for (std::size_t k = 0; k != kWordCount<N>; ++k) {
    for (std::size_t odd = 0; odd != 2; ++odd) {
      for (std::size_t l = 0; l != 4; ++l) {
        const std::size_t at = 8 * k + 2 * l + odd;
        if (at < N) lanes[k][odd] |= static_cast<std::uint64_t>(kWeight(at)) << (16 * (3 - l));
      }
    }
  }
  return lanes;
}

/// The sum of the first N characters of `body` times `kWeight(i)`, position
/// by position, taken in one pass over them; nothing unless each of them is
/// a digit. At most 9 x 9 x N for digits: no overflow.
template <std::size_t N, auto kWeight>
constexpr std::optional<int> digitSum(std::string_view body) noexcept {
  if constexpr (N >= 8 && kWordsInByteOrder) {
    if (!std::is_constant_evaluated()) {
      // Eight digits a word: each less '0', its even and its odd bytes
      // multiplied by their weights and added up in the highest lane. The
      // last word is the last eight characters, the ones before it dropped.
      constexpr auto kLanes = laneWeights<N, kWeight>();
      std::uint64_t bad = 0;
      std::uint64_t sum = 0;
      for (std::size_t k = 0; k != kWordCount<N>; ++k) {
        const std::size_t at = std::min(8 * k, N - 8);
        std::uint64_t x = loadWord(body.data() + at);
        bad |= nonDigits(x);
        x = (x - kThrees) >> (8 * (8 * k - at));
        sum += ((x & kEvenBytes) * kLanes[k][0]) >> 48U;
        sum += (((x >> 8U) & kEvenBytes) * kLanes[k][1]) >> 48U;
      }
      if (bad != 0) return std::nullopt;
      return static_cast<int>(sum);
    }
  }
  unsigned sum = 0;
  bool digits = true;
  for (std::size_t i = 0; i < N; ++i) {
    const unsigned d = static_cast<unsigned char>(body[i]) - unsigned{'0'};  // a non-digit wraps above 9
    digits &= d <= 9;
    sum += static_cast<unsigned>(kWeight(i)) * d;
  }
  if (!digits) return std::nullopt;
  return static_cast<int>(sum);
}

/// The GS1 mod 10 check digit of the N characters of `body`; nothing unless
/// they are digits.
template <std::size_t N>
constexpr std::optional<int> gs1DigitValue(std::string_view body) noexcept {
  const std::optional<int> sum = digitSum<N, &gs1Weight<N>>(body);
  if (!sum) return std::nullopt;
  return complement(*sum % 10, 10);
}

/// The GS1 mod 10 check digit of N body digits: 10 - (sum mod 10), 0 for 10.
template <std::size_t N>
constexpr int gs1Value(std::string_view body) noexcept {
  return complement(gs1Sum<N>(body) % 10, 10);
}

/// One step of the Luhn sum (ISO/IEC 7812-1): a digit, or twice the digit with
/// the digits of a two-digit product added (the product less 9). A non-digit
/// comes in as -1 and adds -1, or -2 doubled.
constexpr int luhnStep(int digit, bool doubled) noexcept {
  const int p = doubled ? 2 * digit : digit;
  return p > 9 ? p - 9 : p;
}

/// The Luhn sum of `body`: from the right, every second character doubled,
/// starting with the last; a non-digit counts as -1. The sum is 64-bit and is
/// reduced mod 10 after every 2^28 characters, so no length overflows it; up
/// to that length it is the exact sum.
constexpr std::int64_t luhnSum(std::string_view body) noexcept {
  constexpr std::size_t kBlock = std::size_t{1} << 28U;  // even: each block starts doubled
  std::int64_t sum = 0;
  for (std::size_t i = body.size(); i > 0;) {
    const std::size_t stop = i > kBlock ? i - kBlock : 0;
    while (i > stop) {
      sum += luhnStep(digitValue(body[--i]), true);
      if (i == stop) break;
      sum += luhnStep(digitValue(body[--i]), false);
    }
    if (stop != 0) sum %= 10;
  }
  return sum;
}

/// luhnStep(d, true) for the digits 0..9.
inline constexpr std::array<std::uint8_t, 10> kLuhnDoubled = [] {
  std::array<std::uint8_t, 10> doubled{};
  for (int d = 0; d < 10; ++d) doubled[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(luhnStep(d, true));
  return doubled;
}();

/// luhnSum(digits) mod 10 for a text of digits only, two digits a step. The
/// sum of a block of 2^28 digits fits 32 bits (at most 9 each); the total is
/// reduced mod 10 after each block.
constexpr unsigned luhnDigitSum(std::string_view digits) noexcept {
  constexpr std::size_t kBlock = std::size_t{1} << 28U;  // even: each block starts doubled
  unsigned total = 0;
  for (std::size_t i = digits.size(); i > 0;) {
    const std::size_t stop = i > kBlock ? i - kBlock : 0;
    std::uint32_t sum = 0;
    for (; i >= stop + 2; i -= 2) {
      sum += kLuhnDoubled[static_cast<unsigned char>(digits[i - 1] - '0')];
      sum += static_cast<unsigned char>(digits[i - 2] - '0');
    }
    if (i > stop) sum += kLuhnDoubled[static_cast<unsigned char>(digits[--i] - '0')];
    total = (total + sum % 10) % 10;
  }
  return total;
}

/// luhnSum(body) mod 10 when `body` holds 8 to 64 characters, all digits;
/// nothing when one is not. Word by word: the digits of even and of odd
/// positions added up in 16-bit lanes, and the doubled ones of 5 and more
/// counted, as each gives 2d - 9 and not 2d.
inline std::optional<unsigned> luhnWordSum(std::string_view body) noexcept {
  constexpr std::uint64_t kThreesEach = 0x0303030303030303U;
  constexpr std::uint64_t kOneEachByte = 0x0101010101010101U;
  constexpr std::uint64_t kLaneOnes = 0x0001000100010001U;
  const std::size_t n = body.size();
  std::uint64_t bad = 0;
  std::uint64_t even = 0;
  std::uint64_t odd = 0;
  std::uint64_t big = 0;
  for (std::size_t k = 0; k < n; k += 8) {
    const std::size_t at = std::min(k, n - 8);
    std::uint64_t x = loadWord(body.data() + at);
    bad |= nonDigits(x);
    x = (x - kThrees) >> (8 * (k - at));
    even += x & kEvenBytes;
    odd += (x >> 8U) & kEvenBytes;
    big += ((x + kThreesEach) >> 3U) & kOneEachByte;  // d + 3 reaches 8 for d of 5 and more
  }
  if (bad != 0) return std::nullopt;
  // The last character is doubled, and every second one before it.
  const bool evenDoubled = (n - 1) % 2 == 0;
  const std::uint64_t evenSum = (even * kLaneOnes) >> 48U;
  const std::uint64_t oddSum = (odd * kLaneOnes) >> 48U;
  const std::uint64_t bigDoubled = ((big & (evenDoubled ? kEvenBytes : ~kEvenBytes)) * kOneEachByte) >> 56U;
  const std::uint64_t sum = evenDoubled ? 2 * evenSum + oddSum : evenSum + 2 * oddSum;
  return static_cast<unsigned>((sum - 9 * bigDoubled) % 10);
}

/// The Luhn check value of a sum: 10 - (sum mod 10), 0 for 10. A negative sum
/// (from non-digits) gives 10 minus a negative remainder, as the first
/// versions did.
constexpr int luhnValue(std::int64_t sum) noexcept { return complement(static_cast<int>(sum % 10), 10); }

// --- the rules

/// The UPC-A body (eleven digits) that the UPC-E body `e` (number system and
/// six digits) stands for, by GS1 zero suppression, on its last digit:
///   0, 1, 2: NS d1 d2 d6 0 0 0 0 d3 d4 d5    (e.g. 0425261 -> 04210000526)
///   3:       NS d1 d2 d3 0 0 0 0 0 d4 d5
///   4:       NS d1 d2 d3 d4 0 0 0 0 0 d5
///   5 to 9:  NS d1 d2 d3 d4 d5 0 0 0 0 d6
constexpr std::array<char, 11> upcEExpansion(std::string_view e) noexcept {
  std::array<char, 11> a{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  a[0] = e[0];
  a[1] = e[1];
  a[2] = e[2];
  switch (e[6]) {
    case '0':
    case '1':
    case '2':
      a[3] = e[6];
      a[8] = e[3];
      a[9] = e[4];
      a[10] = e[5];
      break;
    case '3':
      a[3] = e[3];
      a[9] = e[4];
      a[10] = e[5];
      break;
    case '4':
      a[3] = e[3];
      a[4] = e[4];
      a[10] = e[5];
      break;
    default:
      a[3] = e[3];
      a[4] = e[4];
      a[5] = e[5];
      a[10] = e[6];
      break;
  }
  return a;
}

// --- one row per type

/// How a type's check value comes from the characters before it.
enum class Method : std::uint8_t {
  luhn,      ///< Luhn mod 10 over any number of digits.
  gs1,       ///< GS1 mod 10: weights 3, 1, 3, ... from the right.
  weighted,  ///< The row's weights from the left, then the row's modulus.
  upce,      ///< GS1 mod 10 over the UPC-A a UPC-E stands for.
  ismn,      ///< GS1 mod 10 over "9790" and eight digits, or "M" and the same eight.
};

/// One conversion step: a valid number of the type, without its check
/// character, is put between `prefix` and `suffix` (a UPC-E expanded first),
/// and given the check character of `to`.
struct Widening {
  std::optional<Type> to;  ///< None: the type converts only to itself.
  std::string_view prefix;
  std::string_view suffix;
};

/// Everything the engine knows of a type but its names and lengths, which
/// are kTypeNames' (names.h).
struct Rule {
  Type type;
  Method method;
  std::array<std::uint8_t, 10> weights;  ///< Method::weighted: one per character before the check one.
  std::uint8_t modulus;                  ///< Method::weighted: the sum is taken mod this...
  bool complemented;                     ///< ...and, when set, taken from it (0 stays 0).
  bool answersQuery;                     ///< A trailing `*` asks for the check value.
  bool tenAsX;                           ///< "X" or "x" as check character stands for 10.
  Widening widening;
};

/// The types' rules, in Type order; each beside its standard, with an
/// example of a body and its check value.
inline constexpr std::array<Rule, kTypeCount> kRules{{
    // IMEI (3GPP TS 23.003): Luhn over 14 digits: 49015420323751 -> 8.
    {Type::imei, Method::luhn, {}, 0, false, false, false, {}},
    // ISSN (ISO 3297): weights 8..2 over seven digits, 11 - (sum mod 11), 10
    // written X: 0378595 -> 5, 2434561 -> X. As EAN-13: "977", the seven
    // digits, "00".
    {Type::issn, Method::weighted, {8, 7, 6, 5, 4, 3, 2}, 11, true, true, true, {Type::ean, "977", "00"}},
    // ABA routing number: 7 x (d1 + d4 + d7) + 3 x (d2 + d5 + d8) + 9 x (d3 + d6),
    // mod 10: 01100001 -> 5.
    {Type::routing, Method::weighted, {7, 3, 9, 7, 3, 9, 7, 3}, 10, false, true, false, {}},
    // ISBN-10 (ISO 2108): weights 1..9 over nine digits, mod 11, 10 written
    // X: 030640615 -> 2, 080442957 -> X. As ISBN-13: "978" and the nine.
    {Type::isbn10, Method::weighted, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 11, false, true, true, {Type::isbn13, "978", ""}},
    // ISBN-13 (ISO 2108), GS1 mod 10 over twelve digits: 978007063546 -> 3.
    // It is an EAN-13 as it stands.
    {Type::isbn13, Method::gs1, {}, 0, false, true, false, {Type::ean, "", ""}},
    // UPC-A (GTIN-12), GS1 mod 10 over eleven digits, weights 3, 1, ... from
    // the left: 03600029145 -> 2. A GTIN-12 is a GTIN-13 with a leading "0".
    {Type::upc, Method::gs1, {}, 0, false, true, false, {Type::ean, "0", ""}},
    // EAN-13 (GTIN-13), GS1 mod 10 over twelve digits: 978007063546 -> 3.
    // As GTIN-14: indicator 0.
    {Type::ean, Method::gs1, {}, 0, false, true, false, {Type::gtin14, "0", ""}},
    // USPS money order: the sum of ten digits, mod 9: 1234567890 -> 0.
    {Type::uspsmo, Method::weighted, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, false, true, false, {}},
    // Bank card (ISO/IEC 7812-1): Luhn over any number of digits.
    {Type::bankcrd, Method::luhn, {}, 0, false, false, false, {}},
    // GTIN-8 (EAN-8), GS1 mod 10 over seven digits: 9638507 -> 4. As
    // GTIN-14: zero-padded.
    {Type::gtin8, Method::gs1, {}, 0, false, true, false, {Type::gtin14, "000000", ""}},
    // GTIN-14, GS1 mod 10 over thirteen digits: 1234567890123 -> 1.
    {Type::gtin14, Method::gs1, {}, 0, false, true, false, {}},
    // SSCC (GS1 application identifier 00), GS1 mod 10 over seventeen
    // digits: 12345678901234567 -> 5.
    {Type::sscc, Method::gs1, {}, 0, false, true, false, {}},
    // UPC-E (GS1 zero suppression): number system 0 or 1 and six digits,
    // checked as the UPC-A they stand for: 0425261 -> 04210000526 -> 4. As
    // UPC-A: that expansion.
    {Type::upce, Method::upce, {}, 0, false, true, false, {Type::upc, "", ""}},
    // ISMN (ISO 10957): "9790" and eight digits, EAN-13 check; the older form
    // "M" and the same eight digits, "M" counting as 3, has the same check
    // digit: M-2306-7118-7 is 979-0-2306-7118-7. Its 13-digit form is an EAN-13.
    {Type::ismn, Method::ismn, {}, 0, false, true, false, {Type::ean, "", ""}},
}};

constexpr bool rulesInTypeOrder() noexcept {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (kRules[i].type != static_cast<Type>(i)) return false;
  }
  return true;
}
static_assert(rulesInTypeOrder(), "kRules holds each type in the row of its value");

/// The rule of T.
template <Type T>
inline constexpr const Rule& kRuleOf = kRules[static_cast<std::size_t>(T)];

/// The length of `type`'s numbers when it has one length (0 otherwise).
constexpr std::size_t onlyLength(Type type) noexcept {
  const std::array<std::uint8_t, 2>& lengths = kTypeNames[static_cast<std::size_t>(type)].lengths;
  return lengths[1] == 0 ? lengths[0] : 0;
}

/// Whether `length` characters is a length of a T.
template <Type T>
constexpr bool lengthFits(std::size_t length) noexcept {
  constexpr std::array<std::uint8_t, 2> kLengths = kTypeNames[static_cast<std::size_t>(T)].lengths;
  if constexpr (kLengths[0] == 0) {
    return true;  // any length
  } else if constexpr (kLengths[1] == 0) {
    return length == kLengths[0];
  } else {
    return length == kLengths[0] || length == kLengths[1];
  }
}

/// Whether a trailing `*` asks a T for its check value.
template <Type T>
inline constexpr bool kAnswersQuery = kRuleOf<T>.answersQuery;

/// Whether "X" or "x" as check character stands for 10 in a T.
template <Type T>
inline constexpr bool kTenAsX = kRuleOf<T>.tenAsX;

/// The weight of the character at `i` of a T's body.
template <Type T>
constexpr unsigned ruleWeight(std::size_t i) noexcept {
  return kRuleOf<T>.weights[i];
}

/// The check value of `body`, which has a length one short of a T's; nothing
/// when it holds a character a T does not allow there. Each check value but
/// the Luhn ones is taken in one pass that also tells whether the characters
/// are digits.
template <Type T>
constexpr std::optional<int> bodyValue(std::string_view body) noexcept {
  constexpr Rule kRule = kRuleOf<T>;
  constexpr std::size_t kBodyLength = onlyLength(T) - 1;
  if constexpr (kRule.method == Method::luhn) {
    if (kWordsInByteOrder && !std::is_constant_evaluated() && body.size() >= 8 && body.size() <= 64) {
      const std::optional<unsigned> sum = luhnWordSum(body);
      if (!sum) return std::nullopt;
      return complement(static_cast<int>(*sum), 10);
    }
    if (!allDigits(body)) return std::nullopt;
    return complement(static_cast<int>(luhnDigitSum(body)), 10);
  } else if constexpr (kRule.method == Method::gs1) {
    return gs1DigitValue<kBodyLength>(body);
  } else if constexpr (kRule.method == Method::weighted) {
    const std::optional<int> sum = digitSum<kBodyLength, &ruleWeight<T>>(body);
    if (!sum) return std::nullopt;
    const int remainder = *sum % kRule.modulus;
    return kRule.complemented ? complement(remainder, kRule.modulus) : remainder;
  } else if constexpr (kRule.method == Method::upce) {
    if (!allDigits(body) || (body[0] != '0' && body[0] != '1')) return std::nullopt;
    const std::array<char, 11> upcA = upcEExpansion(body);
    return gs1Value<11>(std::string_view(upcA.data(), upcA.size()));
  } else {
    static_assert(kRule.method == Method::ismn);
    // "9790" adds 9 + 3 x 7 + 9 + 3 x 0 = 39 to the sum, M with weight 3
    // adds 9: the same mod 10.
    if (body.size() == 9) {
      if (body[0] != 'M' || !allDigits(body.substr(1))) return std::nullopt;
      return complement((39 + gs1Sum<8>(body.substr(1))) % 10, 10);
    }
    if (body.substr(0, 4) != "9790") return std::nullopt;
    return gs1DigitValue<12>(body);
  }
}

/// check() for a T: length, then the characters before the check position,
/// then a query, then the check character. With `checkValue`, it also gets
/// the check value of those characters when they have one.
template <Type T>
constexpr CheckResult checkAs(std::string_view number, std::optional<int>* checkValue = nullptr) noexcept {
  if (!lengthFits<T>(number.size())) return {Verdict::badLength};
  if (number.empty()) return {Verdict::invalid};
  const std::optional<int> value = bodyValue<T>(std::string_view(number.data(), number.size() - 1));
  if (checkValue != nullptr) *checkValue = value;
  if (!value) return {Verdict::invalid};
  const char last = number.back();
  if (kAnswersQuery<T> && last == kQueryMarker) return {Verdict::checksum, *value};
  const int given = kTenAsX<T> && (last == 'X' || last == 'x') ? 10 : digitValue(last);
  return {given == *value ? Verdict::valid : Verdict::invalid};
}

/// f(std::integral_constant<Type, type>{}): one instance of f per type, so
/// that each rule is compiled for its own type. `outside` answers a value
/// that is no Type. A switch, which -Wswitch checks for every Type: a fold
/// over the types, tried in its place, made a batch line's check and report
/// take 23 ns in place of 13 (engine_bench, BM_BatchReport).
template <class F, class R>
constexpr R dispatch(Type type, F f, R outside) noexcept {
  using enum Type;
  switch (type) {
    case imei: return f(std::integral_constant<Type, imei>{});
    case issn: return f(std::integral_constant<Type, issn>{});
    case routing: return f(std::integral_constant<Type, routing>{});
    case isbn10: return f(std::integral_constant<Type, isbn10>{});
    case isbn13: return f(std::integral_constant<Type, isbn13>{});
    case upc: return f(std::integral_constant<Type, upc>{});
    case ean: return f(std::integral_constant<Type, ean>{});
    case uspsmo: return f(std::integral_constant<Type, uspsmo>{});
    case bankcrd: return f(std::integral_constant<Type, bankcrd>{});
    case gtin8: return f(std::integral_constant<Type, gtin8>{});
    case gtin14: return f(std::integral_constant<Type, gtin14>{});
    case sscc: return f(std::integral_constant<Type, sscc>{});
    case upce: return f(std::integral_constant<Type, upce>{});
    case ismn: return f(std::integral_constant<Type, ismn>{});
  }
  return outside;
}

}  // namespace detail
}  // namespace v1
}  // namespace verinum

#endif  // VERINUM_RULES_H_
