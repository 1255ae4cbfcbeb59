// Completion of `*` patterns into Luhn-valid numbers.
#include <algorithm>
#include <bitset>

#include "verinum/verinum.h"

namespace verinum {

namespace {

constexpr int kDrawnDigits = 9;  // A draw is rng() % 9: "9" is never drawn.

bool isPatternChar(char c) { return c == kQueryMarker || char2int(c) >= 0; }

// What digit d adds to a Luhn sum under weight 1 or 2.
int luhnTerm(int d, int weight) {
  const int p = d * weight;
  return p > 9 ? p / 10 + p % 10 : p;
}

// The Luhn sums mod 10 that some completion of the wildcards in `body` reaches.
std::bitset<10> reachableSums(std::string_view body) {
  std::bitset<10> reach;
  reach.set(0);
  int weight = 2;
  for (auto it = body.rbegin(); it != body.rend(); ++it, weight = 3 - weight) {
    std::bitset<10> next;
    const int first = *it == kQueryMarker ? 0 : char2int(*it);
    const int last = *it == kQueryMarker ? kDrawnDigits - 1 : first;
    for (int d = first; d <= last; ++d) {
      const int term = luhnTerm(d, weight);
      for (int r = 0; r < 10; ++r) {
        if (reach.test(static_cast<std::size_t>(r))) next.set(static_cast<std::size_t>((r + term) % 10));
      }
    }
    reach = next;
  }
  return reach;
}

}  // namespace

void completeNumber(std::string& number, Random& rng) {
  for (std::size_t i = 0; i + 1 < number.size(); ++i) {
    if (number[i] == kQueryMarker) number[i] = int2char(static_cast<int>(rng() % kDrawnDigits));
  }
}

PatternError checkPattern(std::string_view pattern) noexcept {
  if (pattern.empty() || !std::all_of(pattern.begin(), pattern.end(), isPatternChar)) {
    return PatternError::badCharacters;
  }
  const char last = pattern.back();
  if (last == kQueryMarker) return PatternError::none;
  // Check value c needs a sum s with (10 - s % 10) % 10 == c.
  const int wantedSum = (10 - char2int(last)) % 10;
  const bool reachable = reachableSums(pattern.substr(0, pattern.size() - 1)).test(static_cast<std::size_t>(wantedSum));
  return reachable ? PatternError::none : PatternError::unreachable;
}

std::string createNumMod10(std::string_view pattern, Random& rng) {
  if (checkPattern(pattern) != PatternError::none) return {};
  std::string number(pattern);
  if (number.back() == kQueryMarker) {
    completeNumber(number, rng);
    number.back() = int2char(ibm_mod10_checksum(number));
    return number;
  }
  do {
    number.assign(pattern);
    completeNumber(number, rng);
  } while (char2int(number.back()) != ibm_mod10_checksum(number));
  return number;
}

}  // namespace verinum
