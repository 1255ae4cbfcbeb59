// Line counting for the parallel reader: how many lines start in a chunk.
#ifndef VERINUM_BATCH_LINE_COUNT_H_
#define VERINUM_BATCH_LINE_COUNT_H_

#include <cstddef>
#include <cstdint>

namespace verinum {

/// The line feeds among the `size` bytes at `bytes`.
std::uint64_t countLineFeeds(const char* bytes, std::size_t size) noexcept;

}  // namespace verinum

#endif  // VERINUM_BATCH_LINE_COUNT_H_
