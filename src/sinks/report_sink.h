// Where report bytes go: the console, and the output file when it is open.
#ifndef VERINUM_SINKS_REPORT_SINK_H_
#define VERINUM_SINKS_REPORT_SINK_H_

#include <cstddef>
#include <string_view>

#include "sinks/output.h"
#include "sinks/report_block.h"

namespace verinum {

/// The console and the output file of a run's reports. In text the file
/// gets the console's bytes one byte later: without the first byte, and with
/// a newline at the end once anything was written (see finish()).
///
/// A single report is written buffered to both (write()). The batch engine
/// writes blocks (writeBlock()) and the pieces of reports too long to hold
/// (toConsole(), toFile()) straight through: the file gets a report only
/// once the console has it whole, so that however a run ends, the file holds
/// exactly the reports the console got, and never part of one.
class ReportSink {
 public:
  /// A quiet sink leaves the console out.
  ReportSink(bool fileLagsConsole, Output& console, Output& file, bool quiet = false)
      : console_(console), file_(file), lag_(fileLagsConsole), quiet_(quiet) {}

  /// Sends `bytes` to both, buffered; false once the console has failed.
  bool write(std::string_view bytes);

  /// Writes `block` through to the console, then to the file as many whole
  /// reports as the console took; false when the run must end (the console
  /// failed, or a stop was asked for).
  bool writeBlock(const ReportBlock& block);
  /// Writes a piece of a report through to the console (nothing when quiet);
  /// false when the run must end.
  bool toConsole(std::string_view piece);
  /// Writes a piece of a report the console has whole to the file, even
  /// when a stop was asked for.
  void toFile(std::string_view piece);
  /// Whether the run goes on: the console works (or is left out) and no stop
  /// was asked for.
  [[nodiscard]] bool goingOn() const;
  [[nodiscard]] bool quiet() const { return quiet_; }

  /// Completes the file's bytes (the last newline in text), the way its
  /// other bytes went.
  void finish();

 private:
  // `bytes` as the file gets them: without the first byte of all when it lags.
  std::string_view forFile(std::string_view bytes);

  Output& console_;
  Output& file_;
  bool lag_;
  bool quiet_;
  bool started_ = false;
  bool through_ = false;  // the file's bytes went straight through
};

}  // namespace verinum

#endif  // VERINUM_SINKS_REPORT_SINK_H_
