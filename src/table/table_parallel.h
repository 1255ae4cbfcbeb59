// A large regular file read on worker threads: cut into chunks, the state
// each chunk begins in found from the state maps of the chunks before it.
#ifndef VERINUM_TABLE_TABLE_PARALLEL_H_
#define VERINUM_TABLE_TABLE_PARALLEL_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "sinks/report_sink.h"
#include "table/table_rows.h"

namespace verinum {

/// Reports the records of the input of `job` on worker threads when it is a
/// regular file large enough and more than one job is asked for; otherwise
/// does nothing. On `done` the input is left where the stream reader goes
/// on: `line` is the line of the next record, `pending` empty and `offset`
/// where the next record begins. A record too long to hold is read again
/// from the file by the thread that writes.
TableEnd checkTableInParallel(const TableJob& job, ReportSink& out, std::uint64_t& line, std::string_view& pending,
                              std::optional<std::uint64_t>& offset, std::uint64_t& unclosedLine);

}  // namespace verinum

#endif  // VERINUM_TABLE_TABLE_PARALLEL_H_
