#include "number_types.h"

#include <cstdint>

namespace verinum {

namespace {

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Keywords are found by a perfect hash of their length and their first two
// and last two bytes, made from the type table when compiling: a keyword
// that is no type's lands on an empty slot or on a keyword it is not.
constexpr std::size_t kSlotBits = 6;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
constexpr std::uint8_t kEmpty = 0xFF;

// The hash of a keyword whose bytes are `at(0)`, ..., `at(size - 1)`.
template <class At>
constexpr std::size_t slotOf(std::size_t size, At at, std::uint32_t multiplier) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(at(i))); };
  const std::size_t second = size > 1 ? 1 : 0;
  const std::uint32_t word = byte(0) | byte(second) << 8U | byte(size - 1 - second) << 16U | byte(size - 1) << 24U;
  const std::uint32_t mixed = (word ^ static_cast<std::uint32_t>(size)) * multiplier;
  return mixed >> (32U - kSlotBits);
}

struct Hash {
  std::uint32_t multiplier = 0;
  std::array<std::uint8_t, kSlots> slots{};
};

constexpr std::size_t slotOfKeyword(std::string_view keyword, std::uint32_t multiplier) noexcept {
  return slotOf(
      keyword.size(), [keyword](std::size_t i) { return keyword[i]; }, multiplier);
}

// The first odd multiplier that gives every keyword a slot of its own.
constexpr Hash makeHash() noexcept {
  for (std::uint32_t multiplier = 0x9E3779B1U;; multiplier += 2) {
    Hash hash{multiplier, {}};
    hash.slots.fill(kEmpty);
    bool distinct = true;
    for (std::size_t t = 0; t < kNumberTypes.size() && distinct; ++t) {
      std::uint8_t& slot = hash.slots[slotOfKeyword(kNumberTypes[t].keyword, multiplier)];
      distinct = slot == kEmpty;
      slot = static_cast<std::uint8_t>(t);
    }
    if (distinct) return hash;
  }
}

constexpr Hash kHash = makeHash();

constexpr bool everyKeywordFound() noexcept {
  for (std::size_t t = 0; t < kNumberTypes.size(); ++t) {
    const std::string_view keyword = kNumberTypes[t].keyword;
    if (keyword.empty() || kHash.slots[slotOfKeyword(keyword, kHash.multiplier)] != t) return false;
  }
  return kNumberTypes.size() < kEmpty;
}
static_assert(everyKeywordFound());

}  // namespace

const NumberType* findByKeyword(std::string_view keyword) noexcept {
  if (keyword.empty()) return nullptr;
  const std::uint8_t t = kHash.slots[slotOfKeyword(keyword, kHash.multiplier)];
  if (t == kEmpty || kNumberTypes[t].keyword != keyword) return nullptr;
  return &kNumberTypes[t];
}

const NumberType* findByKeywordIgnoringCase(std::string_view keyword) noexcept {
  if (keyword.empty()) return nullptr;
  const std::uint8_t t = kHash.slots[slotOf(
      keyword.size(), [keyword](std::size_t i) { return lower(keyword[i]); }, kHash.multiplier)];
  if (t == kEmpty) return nullptr;
  const std::string_view found = kNumberTypes[t].keyword;
  if (found.size() != keyword.size()) return nullptr;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i] != lower(keyword[i])) return nullptr;
  }
  return &kNumberTypes[t];
}

}  // namespace verinum
