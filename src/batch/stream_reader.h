// The stream reader: one line after another, for pipes, consoles, small
// files, -j 1, and the rest of a file that grew during a parallel run.
#ifndef VERINUM_BATCH_STREAM_READER_H_
#define VERINUM_BATCH_STREAM_READER_H_

#include <cstdint>
#include <optional>

#include "batch/batch_engine.h"
#include "batch/ordered_writer.h"

namespace verinum {

/// Reports the lines of `fd` from its position on, numbering them after
/// `lineNumber`, and writes them to `out` in blocks; a line too long to hold
/// is checked as it is read and its bytes kept (in the input itself when it
/// is a regular file, else in a temporary file) for its report.
/// Reads the input open on `fd` line after line from line `lineNumber` on.
/// `sizeAtStart` is the size a regular input had when the run began: one
/// that ends before it was cut short, and its last piece is no line.
BatchEnd readStream(int fd, const BatchContext& context, OrderedWriter& out, std::uint64_t lineNumber,
                    std::optional<std::uint64_t> sizeAtStart);

}  // namespace verinum

#endif  // VERINUM_BATCH_STREAM_READER_H_
