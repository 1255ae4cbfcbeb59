#ifndef VERINUM_NUMBER_TYPES_H_
#define VERINUM_NUMBER_TYPES_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "verinum/verinum.h"

namespace verinum {

/// One number type as the command line, batch files and reports know it.
struct NumberType {
  std::string_view option;              ///< Command-line option, e.g. "-isbn13".
  std::string_view keyword;             ///< Batch keyword, e.g. "isbn13".
  Type type;                            ///< The engine's rule: length, query form, check value.
  std::string_view label;               ///< Single-number reports.
  std::string_view checksumLabel;       ///< Single-number checksum line.
  std::string_view batchLabel;          ///< Batch reports.
  std::string_view batchChecksumLabel;  ///< Batch checksum line.
};

/// The types, in the order in which their options decide a run.
inline constexpr std::array<NumberType, kTypeCount> kNumberTypes{{
    {"-imei", "imei", Type::imei, "IMEI", "IMEI", "IMEI", "IMEI"},
    {"-issn", "issn", Type::issn, "ISSN", "ISSN", "ISSN", "ISSN"},
    {"-routing", "routing", Type::routing, "ROUTING", "ROUTING", "ROUTING", "ROUTING"},
    {"-isbn10", "isbn10", Type::isbn10, "ISBN-10", "ISBN-10", "ISBN-10", "ISBN-10"},
    {"-isbn13", "isbn13", Type::isbn13, "ISBN-13", "ISBN", "ISBN-13", "ISBN-13"},
    {"-upc", "upc", Type::upc, "UPC", "UPC", "UPC", "UPC"},
    {"-ean", "ean", Type::ean, "EAN", "EAN", "EAN", "EAN"},
    {"-uspsmo", "uspsmo", Type::uspsmo, "USPSMO", "USPSMO", "USPS MO", "USPC MO"},
    {"-bankcrd", "bankcrd", Type::bankcrd, "BANK CARD", "BANK CARD", "BANK CARD", "BANK CARD"},
    {"-gtin8", "gtin8", Type::gtin8, "GTIN-8", "GTIN-8", "GTIN-8", "GTIN-8"},
    {"-gtin14", "gtin14", Type::gtin14, "GTIN-14", "GTIN-14", "GTIN-14", "GTIN-14"},
    {"-sscc", "sscc", Type::sscc, "SSCC", "SSCC", "SSCC", "SSCC"},
    {"-upce", "upce", Type::upce, "UPC-E", "UPC-E", "UPC-E", "UPC-E"},
    {"-ismn", "ismn", Type::ismn, "ISMN", "ISMN", "ISMN", "ISMN"},
}};

/// Single-number reports end in a newline and put two blanks before VALID;
/// batch reports end without one (but for the checksum line) and put one.
/// Each has its own labels.
enum class ReportMode : std::uint8_t { single, batch };

/// The label of `type` in reports of `mode`.
[[nodiscard]] constexpr std::string_view labelIn(const NumberType& type, ReportMode mode) noexcept {
  return mode == ReportMode::single ? type.label : type.batchLabel;
}

/// The position of `type`'s row in kNumberTypes.
[[nodiscard]] constexpr std::size_t indexOf(const NumberType& type) noexcept {
  return static_cast<std::size_t>(type.type);
}

/// Whether each row holds the engine type of its own position.
constexpr bool rowsInTypeOrder() noexcept {
  for (std::size_t i = 0; i < kNumberTypes.size(); ++i) {
    if (kNumberTypes[i].type != static_cast<Type>(i)) return false;
  }
  return true;
}
static_assert(rowsInTypeOrder());

/// The type whose batch keyword is exactly `keyword`, or nullptr.
const NumberType* findByKeyword(std::string_view keyword) noexcept;

/// The type whose batch keyword is `keyword` in any mix of cases, or nullptr.
const NumberType* findByKeywordIgnoringCase(std::string_view keyword) noexcept;

}  // namespace verinum

#endif  // VERINUM_NUMBER_TYPES_H_
