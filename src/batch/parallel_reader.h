// The parallel reader: a regular file cut into chunks that worker threads
// report, written in input order by the calling thread.
#ifndef VERINUM_BATCH_PARALLEL_READER_H_
#define VERINUM_BATCH_PARALLEL_READER_H_

#include <cstdint>

#include "batch/batch_engine.h"
#include "batch/ordered_writer.h"

namespace verinum {

/// Where a parallel run stopped reading.
struct ParallelEnd {
  BatchEnd end = BatchEnd::done;
  std::uint64_t offset = 0;      ///< Just past the last line reported.
  std::uint64_t lineNumber = 0;  ///< The number of that line.
};

/// Reports the lines of bytes [from, to) of the regular file open on `fd`
/// on `workers` threads and writes them to `out` in input order. With no
/// thread to be had, reports nothing and leaves `offset` at `from`, so that
/// the stream reader does the work.
ParallelEnd readParallel(int fd, std::uint64_t from, std::uint64_t to, unsigned workers, const BatchContext& context,
                         OrderedWriter& out);

}  // namespace verinum

#endif  // VERINUM_BATCH_PARALLEL_READER_H_
