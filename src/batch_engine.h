// The batch engine: reads an input of "Number,Type" lines, makes the reports
// of its lines (on several threads for a large regular file) and writes them
// in input order, the console first and the output file after, in blocks
// that end on report boundaries.
#ifndef VERINUM_BATCH_ENGINE_H_
#define VERINUM_BATCH_ENGINE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_buffer.h"
#include "long_line.h"
#include "output.h"
#include "record.h"
#include "report.h"
#include "tally.h"

namespace verinum {

/// Reports, and where each ends, so that a block cut short can still be
/// split at a report boundary.
class ReportBlock {
 public:
  /// Appends the report of `record` as `writer` makes it (a final writer's
  /// own type lets the call be made directly).
  template <class Writer>
  void add(const Writer& writer, const Record& record) {
    writer.append(bytes_, record);
    ends_.push_back(bytes_.size());
  }
  /// Appends what `writer` puts before the first record, as one unit.
  void begin(const ReportWriter& writer) {
    writer.begin(bytes_);
    if (!bytes_.empty()) ends_.push_back(bytes_.size());
  }
  /// Appends a piece of a report made in pieces; endReport() then ends it.
  void appendPiece(std::string_view piece) { bytes_.append(piece); }
  void endReport() { ends_.push_back(bytes_.size()); }
  /// Makes room for `bytes` of reports, `reports` of them, ahead.
  void expect(std::size_t bytes, std::size_t reports) {
    static_cast<void>(bytes_.reserve(bytes));
    ends_.reserve(reports);
  }
  [[nodiscard]] std::string_view view() const { return bytes_.view(); }
  /// Where each report ends, in order.
  [[nodiscard]] const std::vector<std::size_t>& ends() const { return ends_; }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  /// The end of the last whole report within the first `size` bytes.
  [[nodiscard]] std::size_t boundaryWithin(std::size_t size) const;
  /// The end of the report that byte `at` (or the end of the report before
  /// it) belongs to: `at` itself when a report ends there.
  [[nodiscard]] std::size_t boundaryFrom(std::size_t at) const;
  void clear() {
    bytes_.clear();
    ends_.clear();
  }

 private:
  ByteBuffer bytes_;
  std::vector<std::size_t> ends_;
};

/// Sends report bytes to the console and then to the output file: the file
/// gets a report only once the console has it whole, so that however a run
/// ends, the file holds exactly the reports the console got, and never part
/// of one. In text the file gets the console's bytes one byte later. A file
/// that cannot take all (a full disk) is cut back to its last whole report.
///
/// Positions in the file are counted as in the console's bytes: in text the
/// file's byte p - 1 is the console's byte p, so the file's whole reports
/// end where the console's do.
class BlockWriter {
 public:
  explicit BlockWriter(const ReportSink& sink)
      : console_(sink.console()), file_(sink.file()), lag_(sink.fileLags()), quiet_(sink.quiet()) {}

  /// Writes `block`; false when the run must end (the console failed, or a
  /// stop was asked for).
  bool write(const ReportBlock& block);
  /// Writes the report of `line`, whose bytes are at `bytes`, to the console
  /// and then to the file, reading them again for each; false as write().
  /// `readFailed` tells that the bytes could not be read again.
  bool writeLong(const LongLine& line, const ReportWriter& writer, std::uint64_t lineNumber, LineBytes bytes,
                 bool& readFailed);
  /// Gives the file the bytes it owes the console so far (the last newline
  /// in text), before a wait for more input: a reader of the file is then
  /// not a report behind. The file's final bytes stay the same.
  void catchUp();
  /// Completes the file's bytes (the last newline in text).
  void finish();
  /// Tells the file about how many bytes it will get.
  void expect(std::uint64_t bytes) { file_.expectSize(bytes); }

 private:
  // How long a stop waits for the console to take the rest of the report
  // it is in the middle of.
  static constexpr int kFinishWithin = 1000;  // milliseconds

  [[nodiscard]] bool goingOn() const;
  // Gives the file `bytes`, the console's next ones; `ends` are where
  // reports end in them.
  void toFile(std::string_view bytes, const std::vector<std::size_t>& ends = {});
  // A report ends at `at`, once the file holds that far.
  void reportEnds(std::uint64_t at);

  Output& console_;
  Output& file_;
  bool lag_;
  bool quiet_;
  bool started_ = false;
  bool caughtUp_ = false;      // the file has the newline the console's next report starts with
  std::uint64_t given_ = 0;    // console bytes given to the file
  std::uint64_t written_ = 0;  // file bytes written
  std::uint64_t whole_ = 0;    // the end of the file's last whole report
  std::uint64_t pending_ = 0;  // the end of a report the file holds but for its last byte
};

/// How a batch run ended.
enum class BatchEnd : std::uint8_t {
  done,         ///< Every line was reported.
  stopped,      ///< The console failed or a stop was asked for.
  readFailed,   ///< The input failed.
  noTempSpace,  ///< A line from a pipe was too long for the temporary space.
  memoryShort,  ///< Worker threads ran short of memory: the rest is read on one thread.
};

/// The sizes the engine works in. The defaults suit real files (measured:
/// a 1 MiB file takes 9 ms on one thread and 5 ms on four; more slots than
/// workers let them run ahead of a writer that waits); tests make them small
/// so that small inputs cross every boundary.
struct BatchLimits {
  std::size_t block = std::size_t{1} << 20;             ///< Reports are written in blocks of about this size.
  std::size_t chunk = std::size_t{1} << 18;             ///< A regular file is cut into chunks of this size.
  std::uint64_t parallelFrom = std::uint64_t{1} << 20;  ///< Smaller files are read on one thread.
  /// Lines of this length or longer (counting all but the line feed) are
  /// not held in memory, whatever path reads them.
  std::size_t longestHeldLine = std::size_t{1} << 20;
};

/// What a batch run works with.
struct BatchContext {
  const CheckOptions& options;
  const ReportWriter& writer;
  BlockWriter& out;
  Tally& tally;
  unsigned jobs;  ///< Worker threads; 0 for the processors available.
  BatchLimits limits = {};
};

/// Reports every line of the input open on `fd`, the reports in input order
/// and the same whatever the number of threads. Memory stays bounded
/// whatever the lines: a line too long to hold is checked as it goes by and
/// its report made from its bytes read again (from the input when it is a
/// regular file, otherwise from a temporary file).
BatchEnd checkInput(int fd, const BatchContext& context);

}  // namespace verinum

#endif  // VERINUM_BATCH_ENGINE_H_
