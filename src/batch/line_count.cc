#include "batch/line_count.h"

#include "base/bytes.h"

namespace verinum {

// Eight bytes at a time: each byte of a word that is a line feed becomes a 1
// in its lane, lanes add up for 255 words at most (so that none overflows),
// then the lanes are summed.
std::uint64_t countLineFeeds(const char* bytes, std::size_t size) noexcept {
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f;
  constexpr std::uint64_t kLanes16 = 0x00ff00ff00ff00ff;
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (size - i >= 8) {
    std::uint64_t lanes = 0;
    for (int words = 0; words < 255 && size - i >= 8; ++words, i += 8) {
      const std::uint64_t x = load8(bytes + i) ^ (kOnes * '\n');  // a zero byte for each line feed
      lanes += (~(((x & kLow7) + kLow7) | x) >> 7) & kOnes;
    }
    const std::uint64_t pairs = (lanes & kLanes16) + ((lanes >> 8) & kLanes16);
    total += (pairs * 0x0001000100010001) >> 48;
  }
  for (; i < size; ++i) total += bytes[i] == '\n' ? 1 : 0;
  return total;
}

}  // namespace verinum
