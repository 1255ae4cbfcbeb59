#ifndef VERINUM_TALLY_H_
#define VERINUM_TALLY_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "number_types.h"
#include "report.h"

namespace verinum {

/// The outcome of one record, as records and summaries name it.
enum class Outcome : std::uint8_t { valid, invalid, invalidLength, checksum, unknownType };
inline constexpr std::size_t kOutcomeCount = 5;

[[nodiscard]] inline Outcome outcomeOf(const Record& record) noexcept {
  if (record.detecting) return record.detected.empty() ? Outcome::unknownType : Outcome::valid;
  if (record.type == nullptr) return Outcome::unknownType;
  // By table, not by branches: verdicts come in no order a predictor learns.
  static constexpr std::array<Outcome, 4> kOfVerdict{Outcome::valid, Outcome::invalid, Outcome::invalidLength,
                                                     Outcome::checksum};
  static_assert(static_cast<std::size_t>(Verdict::valid) == 0 && static_cast<std::size_t>(Verdict::invalid) == 1 &&
                static_cast<std::size_t>(Verdict::badLength) == 2 && static_cast<std::size_t>(Verdict::checksum) == 3);
  const auto verdict = static_cast<std::size_t>(record.result.verdict);
  return verdict < kOfVerdict.size() ? kOfVerdict[verdict] : Outcome::invalid;
}

/// Counts of outcomes per type. Tallies of parts of a run add up to the
/// tally of the whole run.
class Tally {
 public:
  void add(const Record& record) noexcept {
    const std::size_t row = record.type == nullptr ? kNumberTypes.size() : typeIndex(*record.type);
    ++counts_[row][static_cast<std::size_t>(outcomeOf(record))];
  }
  void merge(const Tally& other) noexcept {
    for (std::size_t t = 0; t < counts_.size(); ++t) {
      for (std::size_t o = 0; o < kOutcomeCount; ++o) counts_[t][o] += other.counts_[t][o];
    }
  }
  /// Records of `type` with `outcome`.
  [[nodiscard]] std::uint64_t count(const NumberType& type, Outcome outcome) const noexcept {
    return counts_[typeIndex(type)][static_cast<std::size_t>(outcome)];
  }
  /// Records of every type (and of none) with `outcome`.
  [[nodiscard]] std::uint64_t total(Outcome outcome) const noexcept {
    return std::accumulate(counts_.begin(), counts_.end(), std::uint64_t{0}, [&](std::uint64_t sum, const auto& row) {
      return sum + row[static_cast<std::size_t>(outcome)];
    });
  }
  [[nodiscard]] std::uint64_t total() const noexcept {
    return std::accumulate(counts_.begin(), counts_.end(), std::uint64_t{0}, [](std::uint64_t sum, const auto& row) {
      return std::accumulate(row.begin(), row.end(), sum);
    });
  }
  /// Whether any record of `type` was seen.
  [[nodiscard]] bool seen(const NumberType& type) const noexcept {
    const auto& row = counts_[typeIndex(type)];
    return std::any_of(row.begin(), row.end(), [](std::uint64_t n) { return n != 0; });
  }

 private:
  static std::size_t typeIndex(const NumberType& type) noexcept {
    return static_cast<std::size_t>(&type - kNumberTypes.data());
  }
  std::array<std::array<std::uint64_t, kOutcomeCount>, kNumberTypes.size() + 1> counts_{};
};

}  // namespace verinum

#endif  // VERINUM_TALLY_H_
