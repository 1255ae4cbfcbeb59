#include "number_types.h"

namespace verinum {

const NumberType* findByKeyword(std::string_view keyword) noexcept {
  for (const NumberType& type : kNumberTypes) {
    if (type.keyword == keyword) return &type;
  }
  return nullptr;
}

}  // namespace verinum
