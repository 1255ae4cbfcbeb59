// The stream reader: one line after another, for pipes, consoles, small
// files, -j 1, and the rest of a file that grew during a parallel run.
#ifndef VERINUM_BATCH_STREAM_READER_H_
#define VERINUM_BATCH_STREAM_READER_H_

#include <cstdint>

#include "batch/batch_engine.h"
#include "batch/ordered_writer.h"

namespace verinum {

/// Reports the lines of `fd` from its position on, numbering them after
/// `lineNumber`, and writes them to `out` in blocks; a line too long to hold
/// is checked as it is read and its bytes kept (in the input itself when it
/// is a regular file, else in a temporary file) for its report.
BatchEnd readStream(int fd, const BatchContext& context, OrderedWriter& out, std::uint64_t lineNumber);

}  // namespace verinum

#endif  // VERINUM_BATCH_STREAM_READER_H_
