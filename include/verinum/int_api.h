// verinum's int interface: the validators as the first versions had them,
// one function per type returning an int code. verinum.h includes it; it can
// also be included alone.
#ifndef VERINUM_INT_API_H_
#define VERINUM_INT_API_H_

#include <string_view>

#include "verinum/export.h"
#include "verinum/types.h"

namespace verinum {
inline namespace v1 {

// --- the classic interface: int results, kept as the first versions had them

/// Result codes of the validators. Any other value a validator returns is the
/// answer to a query (a number whose last character is `*`).
inline constexpr int CHECK_VALID = 77;
inline constexpr int CHECK_INVALID = 0;
inline constexpr int CHECK_BAD_LENGTH = -1;

/// "0".."9" give 0..9; every other character gives -1.
[[nodiscard]] VERINUM_API int char2int(char c) noexcept;

/// 0..9 give "0".."9"; every other value gives the NUL character.
[[nodiscard]] VERINUM_API char int2char(int value) noexcept;

/// The int form of a result: CHECK_VALID, CHECK_INVALID, CHECK_BAD_LENGTH or
/// the check value of a query (which can itself be 0 or 10).
[[nodiscard]] VERINUM_API int toCode(CheckResult result) noexcept;

/// The validators of the first nine types: toCode(check(type, number)).
[[nodiscard]] VERINUM_API int ibm_mod10(std::string_view number) noexcept;  ///< Type::bankcrd
[[nodiscard]] VERINUM_API int imei(std::string_view number) noexcept;       ///< Type::imei
[[nodiscard]] VERINUM_API int isbn_10(std::string_view number) noexcept;    ///< Type::isbn10
[[nodiscard]] VERINUM_API int issn(std::string_view number) noexcept;       ///< Type::issn
[[nodiscard]] VERINUM_API int isbn_13(std::string_view number) noexcept;    ///< Type::isbn13
[[nodiscard]] VERINUM_API int ean(std::string_view number) noexcept;        ///< Type::ean
[[nodiscard]] VERINUM_API int upc_a(std::string_view number) noexcept;      ///< Type::upc
[[nodiscard]] VERINUM_API int uspsmo(std::string_view number) noexcept;     ///< Type::uspsmo
[[nodiscard]] VERINUM_API int routing(std::string_view number) noexcept;    ///< Type::routing

/// The Luhn check value of `number` with its last character ignored, a
/// non-digit counting as -1 (so non-digits can give values outside 0..9). For
/// digit strings of any length the result is 0..9: ibm_mod10_checksum("7992739871*") == 3.
[[nodiscard]] VERINUM_API int ibm_mod10_checksum(std::string_view number) noexcept;

}  // namespace v1
}  // namespace verinum

#endif  // VERINUM_INT_API_H_
