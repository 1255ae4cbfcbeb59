#include "number_types.h"

namespace verinum {

const NumberType* findByKeyword(std::string_view keyword) noexcept {
  if (keyword.empty()) return nullptr;
  for (const NumberType& type : kNumberTypes) {
    // The first byte rules most keywords out before a full comparison.
    if (type.keyword[0] == keyword[0] && type.keyword == keyword) return &type;
  }
  return nullptr;
}

}  // namespace verinum
