#include "batch/ordered_writer.h"

namespace verinum {

bool OrderedWriter::writeLong(const LongLine& line, std::uint64_t lineNumber, LineBytes bytes, bool& readFailed) {
  readFailed = false;
  if (!sink_.quiet()) {
    const LongReport r =
        line.writeReport(writer_, lineNumber, bytes, [&](std::string_view piece) { return sink_.toConsole(piece); });
    readFailed = r == LongReport::readFailed;
    if (r != LongReport::written) return false;
  }
  const LongReport r = line.writeReport(writer_, lineNumber, bytes, [&](std::string_view piece) {
    sink_.toFile(piece);
    return true;
  });
  readFailed = r == LongReport::readFailed;
  return r == LongReport::written && sink_.goingOn();
}

}  // namespace verinum
