// The words of the engine's vocabulary, and the fields of a record.
#include "verinum/names.h"

#include <algorithm>
#include <iterator>

#include "verinum/verinum.h"

namespace verinum {
inline namespace v1 {

std::string keywordList() {
  std::string list;
  for (const TypeName& row : kTypeNames) {
    if (!list.empty()) list += ", ";
    list += row.keyword;
  }
  return list;
}

std::optional<char> expected(Type type, std::string_view number) noexcept {
  const CheckResult result = check(type, number);
  // The verdict already tells it for a valid number or an answered query.
  if (result.verdict == Verdict::valid) return number.back() == 'x' ? 'X' : number.back();
  if (result.verdict == Verdict::checksum)
    return result.checksum == 10 ? 'X' : static_cast<char>('0' + result.checksum);
  if (number.empty()) return std::nullopt;
  return checkCharacter(type, number.substr(0, number.size() - 1));
}

std::string compact(std::string_view number) {
  std::string kept;
  kept.reserve(number.size());
  std::copy_if(number.begin(), number.end(), std::back_inserter(kept), [](char c) { return !isSeparator(c); });
  return kept;
}

}  // namespace v1
}  // namespace verinum
