// verinum: check digits of identification numbers.
//
// The engine is pure: it prints nothing, opens nothing and keeps no state of
// its own. Numbers are taken exactly as given, never trimmed.
#ifndef VERINUM_VERINUM_H_
#define VERINUM_VERINUM_H_

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "verinum/export.h"

namespace verinum {

/// Result codes of the validators. Any other value a validator returns is the
/// answer to a query (a number whose last character is `*`).
inline constexpr int CHECK_VALID = 77;
inline constexpr int CHECK_INVALID = 0;
inline constexpr int CHECK_BAD_LENGTH = -1;

/// The query marker: as the last character it asks for the check value.
inline constexpr char kQueryMarker = '*';

/// "0".."9" give 0..9; every other character gives -1.
VERINUM_API int char2int(char c) noexcept;

/// 0..9 give "0".."9"; every other value gives the NUL character.
VERINUM_API char int2char(int value) noexcept;

/// What a check found, with the check value when the number was a query.
enum class Verdict { valid, invalid, badLength, checksum };
struct CheckResult {
  Verdict verdict;
  int checksum = 0;  ///< The computed check value, for Verdict::checksum only.
  friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

/// The rule of one number type.
struct CheckRule {
  std::size_t length;  ///< Fixed length in characters; 0 for any length.
  bool answersQuery;   ///< Whether a trailing `*` asks for the check value.
  bool tenAsX;         ///< Whether "X" or "x" as check character stands for 10.
  /// The check value of `body`, the characters before the check character,
  /// which must all be digits (check() calls it only then). UPC-A, EAN-13,
  /// ISBN-13, routing and the Luhn types give 0..9, the money order 0..8,
  /// ISBN-10 and ISSN 0..10.
  int (*checkValue)(std::string_view body);
};

/// Checks `number` by `rule`, in this order: a length other than the fixed one
/// is badLength; a non-digit before the check position, or a check character
/// that is neither a digit, nor X/x where X stands for 10, nor a query marker
/// where queries are answered, is invalid (so is an empty number); a query
/// gives its check value; otherwise the check character decides valid or
/// invalid.
VERINUM_API CheckResult check(const CheckRule& rule, std::string_view number) noexcept;

/// The int form of a result: CHECK_VALID, CHECK_INVALID, CHECK_BAD_LENGTH or
/// the check value of a query (which can itself be 0 or 10).
VERINUM_API int toCode(CheckResult result) noexcept;

/// The rules of the nine number types.
extern VERINUM_API const CheckRule kBankCardRule;  ///< Luhn, any length, no query.
extern VERINUM_API const CheckRule kImeiRule;      ///< Luhn, 15, no query.
extern VERINUM_API const CheckRule kIsbn10Rule;    ///< Weights 1..9, mod 11, X = 10.
extern VERINUM_API const CheckRule kIssnRule;      ///< Weights 8..2, mod 11, X = 10.
extern VERINUM_API const CheckRule kIsbn13Rule;    ///< Weights 1,3,..., mod 10.
extern VERINUM_API const CheckRule kEanRule;       ///< Same computation as ISBN-13.
extern VERINUM_API const CheckRule kUpcARule;      ///< Weights 3,1,..., mod 10.
extern VERINUM_API const CheckRule kUspsmoRule;    ///< Digit sum mod 9.
extern VERINUM_API const CheckRule kRoutingRule;   ///< Weights 7,3,9, mod 10.

/// The validators, one per number type, returning the int form of check().
VERINUM_API int ibm_mod10(std::string_view number) noexcept;
VERINUM_API int imei(std::string_view number) noexcept;
VERINUM_API int isbn_10(std::string_view number) noexcept;
VERINUM_API int issn(std::string_view number) noexcept;
VERINUM_API int isbn_13(std::string_view number) noexcept;
VERINUM_API int ean(std::string_view number) noexcept;
VERINUM_API int upc_a(std::string_view number) noexcept;
VERINUM_API int uspsmo(std::string_view number) noexcept;
VERINUM_API int routing(std::string_view number) noexcept;

/// The Luhn check value of `number` with its last character ignored; a
/// non-digit counts as -1. For digit strings the result is 0..9.
VERINUM_API int ibm_mod10_checksum(std::string_view number) noexcept;

/// The random source of the generator. Each draw takes its next raw output.
using Random = std::mt19937;

/// Replaces every `*` before the last position of `number` with a digit drawn
/// as rng() % 9 (so never "9"), one draw each, left to right.
VERINUM_API void completeNumber(std::string& number, Random& rng);

/// Whether generation from `pattern` can succeed: the pattern is non-empty, of
/// digits and `*` only, and, when its last character is a fixed digit, some
/// completion of its wildcards by the digits 0..8 has that check digit.
/// Decided without drawing.
enum class PatternError { none, badCharacters, unreachable };
VERINUM_API PatternError checkPattern(std::string_view pattern) noexcept;

/// Completes `pattern` into a Luhn-valid number. A trailing `*` receives the
/// computed check digit after one round of draws; a fixed last digit is kept
/// and the wildcards are drawn again until it fits. Returns an empty string,
/// drawing nothing, when checkPattern(pattern) reports an error.
VERINUM_API std::string createNumMod10(std::string_view pattern, Random& rng);

}  // namespace verinum

#endif  // VERINUM_VERINUM_H_
