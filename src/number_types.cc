#include "number_types.h"

#include <algorithm>

namespace verinum {

const NumberType* findByKeyword(std::string_view keyword) noexcept {
  if (keyword.empty()) return nullptr;
  // The first byte rules most keywords out before a full comparison.
  const auto* found = std::find_if(kNumberTypes.begin(), kNumberTypes.end(), [keyword](const NumberType& type) {
    return type.keyword[0] == keyword[0] && type.keyword == keyword;
  });
  return found == kNumberTypes.end() ? nullptr : found;
}

const NumberType* findByKeywordIgnoringCase(std::string_view keyword) noexcept {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto* found = std::find_if(kNumberTypes.begin(), kNumberTypes.end(), [&](const NumberType& type) {
    return std::equal(type.keyword.begin(), type.keyword.end(), keyword.begin(), keyword.end(),
                      [&](char a, char b) { return a == lower(b); });
  });
  return found == kNumberTypes.end() ? nullptr : found;
}

}  // namespace verinum
