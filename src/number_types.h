#ifndef VERINUM_NUMBER_TYPES_H_
#define VERINUM_NUMBER_TYPES_H_

#include <array>
#include <string_view>

#include "verinum/verinum.h"

namespace verinum {

/// One number type as the command line, batch files and reports know it.
struct NumberType {
  std::string_view option;              ///< Command-line option, e.g. "-isbn13".
  std::string_view keyword;             ///< Batch keyword, e.g. "isbn13".
  const CheckRule* rule;                ///< Length, query form and check value.
  std::string_view label;               ///< Single-number reports.
  std::string_view checksumLabel;       ///< Single-number checksum line.
  std::string_view batchLabel;          ///< Batch reports.
  std::string_view batchChecksumLabel;  ///< Batch checksum line.
};

/// The nine types, in the order in which their options decide a run.
inline constexpr std::array<NumberType, 9> kNumberTypes{{
    {"-imei", "imei", &kImeiRule, "IMEI", "IMEI", "IMEI", "IMEI"},
    {"-issn", "issn", &kIssnRule, "ISSN", "ISSN", "ISSN", "ISSN"},
    {"-routing", "routing", &kRoutingRule, "ROUTING", "ROUTING", "ROUTING", "ROUTING"},
    {"-isbn10", "isbn10", &kIsbn10Rule, "ISBN-10", "ISBN-10", "ISBN-10", "ISBN-10"},
    {"-isbn13", "isbn13", &kIsbn13Rule, "ISBN-13", "ISBN", "ISBN-13", "ISBN-13"},
    {"-upc", "upc", &kUpcARule, "UPC", "UPC", "UPC", "UPC"},
    {"-ean", "ean", &kEanRule, "EAN", "EAN", "EAN", "EAN"},
    {"-uspsmo", "uspsmo", &kUspsmoRule, "USPSMO", "USPSMO", "USPS MO", "USPC MO"},
    {"-bankcrd", "bankcrd", &kBankCardRule, "BANK CARD", "BANK CARD", "BANK CARD", "BANK CARD"},
}};

/// The type whose batch keyword is exactly `keyword`, or nullptr.
const NumberType* findByKeyword(std::string_view keyword) noexcept;

/// The type whose batch keyword is `keyword` in any mix of cases, or nullptr.
const NumberType* findByKeywordIgnoringCase(std::string_view keyword) noexcept;

}  // namespace verinum

#endif  // VERINUM_NUMBER_TYPES_H_
