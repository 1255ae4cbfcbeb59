// The reports of a table's records, in the run's format: the batch report of
// each checked cell in text, a JSON object per cell, or the record itself
// with the checks' fields added in CSV.
#ifndef VERINUM_TABLE_TABLE_ROWS_H_
#define VERINUM_TABLE_TABLE_ROWS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sinks/report_block.h"
#include "table/field_scanner.h"
#include "table/table_mode.h"

namespace verinum {

/// Bytes made elsewhere, added to a ReportBlock as one report.
struct Bytes {
  std::string_view bytes;
  void append(ByteBuffer& out, const Record& /*record*/) const { out.append(bytes); }
};

/// How reading a table ended.
enum class TableEnd : std::uint8_t { done, stopped, readFailed, unclosedQuote };

/// Makes the reports of records; one per thread, for its scratch space.
class TableRows {
 public:
  explicit TableRows(const TableJob& job);

  /// The header row of CSV: the input's header and the names of the new
  /// fields. Nothing in the other formats.
  void header(ReportBlock& block);
  /// Adds the reports of `record`, which `scanner` has just read, beginning
  /// on line `line`, to `block`, and counts its cells.
  void add(std::string_view record, const table::RecordScanner& scanner, std::uint64_t line, ReportBlock& block,
           TableTally& counts, Tally& tally);

 private:
  void appendJson(ReportBlock& block, const Record& record, std::size_t column, bool empty);
  void appendCells(const Record& record, std::size_t column, bool empty);

  const TableJob& job_;
  char delimiter_;
  std::vector<const NumberType*> types_;  // null for detect
  std::string value_;
  std::string compacted_;
  std::string row_;
  std::string cell_;
  ByteBuffer json_;
};

}  // namespace verinum

#endif  // VERINUM_TABLE_TABLE_ROWS_H_
