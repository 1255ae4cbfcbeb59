// A block of reports and where each ends, as the batch engine makes them.
#ifndef VERINUM_SINKS_REPORT_BLOCK_H_
#define VERINUM_SINKS_REPORT_BLOCK_H_

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "sinks/byte_buffer.h"

namespace verinum {

/// Reports, and where each ends, so that a block cut short can still be
/// split at a report boundary.
class ReportBlock {
 public:
  /// Appends the report of `record` as `writer` makes it (a final writer's
  /// own type lets the call be made directly).
  template <class Writer, class Record>
  void add(const Writer& writer, const Record& record) {
    writer.append(bytes_, record);
    ends_.push_back(bytes_.size());
  }
  /// Appends what `writer` puts before the first record, as one unit.
  template <class Writer>
  void begin(const Writer& writer) {
    writer.begin(bytes_);
    if (!bytes_.empty()) ends_.push_back(bytes_.size());
  }
  /// Makes room for `bytes` of reports, `reports` of them, ahead.
  void expect(std::size_t bytes, std::size_t reports) {
    static_cast<void>(bytes_.reserve(bytes));
    ends_.reserve(reports);
  }
  [[nodiscard]] std::string_view view() const { return bytes_.view(); }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  /// The end of the last whole report within the first `size` bytes.
  [[nodiscard]] std::size_t boundaryWithin(std::size_t size) const {
    const auto after = std::upper_bound(ends_.begin(), ends_.end(), size);
    return after == ends_.begin() ? 0 : *(after - 1);
  }
  void clear() {
    bytes_.clear();
    ends_.clear();
  }

 private:
  ByteBuffer bytes_;
  std::vector<std::size_t> ends_;
};

}  // namespace verinum

#endif  // VERINUM_SINKS_REPORT_BLOCK_H_
