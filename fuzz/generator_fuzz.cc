// The generator on arbitrary patterns: a refusal, or a Luhn-valid number that
// keeps every fixed character; refusals agree with trying every completion
// when there are few wildcards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "verinum/generator.h"

namespace {

// Tries all 9^w fillings of the w wildcards before the last position, using the digits 0 to 8 that
// completeNumber() draws. The last character is left as it is.
bool possibleByTrying(const std::string& pattern) {
  std::vector<std::size_t> wild;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '*') wild.push_back(i);
  }
  int combos = 1;
  for (std::size_t i = 0; i < wild.size(); ++i) combos *= 9;
  for (int k = 0; k < combos; ++k) {
    std::string number = pattern;
    // k is read as a base 9 number whose lowest digit goes to the first wildcard: with two
    // wildcards, k = 11 gives 2 and then 1.
    int c = k;
    for (const std::size_t at : wild) {
      number[at] = static_cast<char>('0' + c % 9);
      c /= 9;
    }
    if (verinum::ibm_mod10(number) == verinum::CHECK_VALID) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string pattern(reinterpret_cast<const char*>(data), size);
  // Default-constructed, so the same input draws the same digits on every run and a failure can be
  // repeated.
  verinum::Random rng;
  const verinum::PatternError error = verinum::checkPattern(pattern);
  const std::optional<std::string> made = verinum::createNumMod10(pattern, rng);
  if (error != verinum::PatternError::none) {
    if (made) std::abort();
    bool plain = !pattern.empty();
    for (char c : pattern) plain = plain && (c == '*' || (c >= '0' && c <= '9'));
    // `unreachable` must be reported exactly for refused patterns that are non-empty and hold only
    // digits and `*`; other refusals need a different error.
    if (plain != (error == verinum::PatternError::unreachable)) std::abort();
    std::size_t wildcards = 0;
    for (char c : pattern) wildcards += c == '*' ? 1 : 0;
    // The limit of four wildcards is tested before the search and keeps it to at most 9^4 = 6561
    // numbers.
    if (plain && wildcards <= 4 && possibleByTrying(pattern)) std::abort();
    return 0;
  }
  if (!made) std::abort();
  const std::string& number = *made;
  if (number.size() != pattern.size()) std::abort();
  if (verinum::ibm_mod10(number) != verinum::CHECK_VALID) std::abort();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '*' && number[i] != pattern[i]) std::abort();
    // A trailing `*` is exempt because it receives the computed check digit, which can be 9: "5*"
    // becomes "59".
    if (pattern[i] == '*' && i + 1 < pattern.size() && (number[i] < '0' || number[i] > '8')) std::abort();
  }
  return 0;
}
