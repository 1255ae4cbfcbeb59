/*
 * Writes the report header, then sends the input through one ordered writer: a large regular file
 * goes to parallel workers first, and the stream reader takes whatever remains. The line number is
 * handed over so that numbering continues.
 */
#include "batch/batch_engine.h"

#include <algorithm>
#include <optional>

#include "batch/ordered_writer.h"
#include "batch/parallel_reader.h"
#include "batch/stream_reader.h"
#include "platform/files.h"
#include "platform/process.h"

namespace verinum {

BatchEnd checkInput(int fd, const BatchContext& context) {
  OrderedWriter out(context.sink, context.writer.get());
  {
    ReportBlock header;
    header.begin(context.writer.get());
    if (!out.write(header)) return BatchEnd::stopped;
  }
  std::uint64_t lineNumber = 0;
  const unsigned jobs = context.jobs == 0 ? sys::availableProcessors() : context.jobs;
  const std::optional<std::uint64_t> size = sys::regularFileSize(fd);
  const std::optional<std::uint64_t> from = size ? sys::currentOffset(fd) : std::nullopt;
  const BatchLimits& limits = context.limits;
  // The offset is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (jobs > 1 && from && *size > *from && *size - *from >= limits.parallelFrom) {
    const std::size_t chunk = std::max<std::size_t>(limits.chunk, 1);
    // Rounds up, so 1 MiB plus one byte in 256 KiB chunks makes 5, and 8 jobs then start only 5
    // workers.
    const std::uint64_t chunks = (*size - *from + chunk - 1) / chunk;
    const auto workers = static_cast<unsigned>(std::min<std::uint64_t>(jobs, chunks));
    const ParallelEnd parallel = readParallel(fd, *from, *size, workers, context, out);
    if (parallel.end != BatchEnd::done) return parallel.end;
    lineNumber = parallel.lineNumber;
    // The file may have grown meanwhile: the rest is read as a stream.
    if (parallel.offset != *from && !sys::seekTo(fd, parallel.offset)) return BatchEnd::readFailed;
  }
  return readStream(fd, context, out, lineNumber);
}

}  // namespace verinum
