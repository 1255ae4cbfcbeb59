#include "sinks/report_sink.h"

#include "platform/signals.h"

namespace verinum {

std::string_view ReportSink::forFile(std::string_view bytes) {
  if (lag_ && !started_) bytes.remove_prefix(1);
  started_ = true;
  return bytes;
}

bool ReportSink::write(std::string_view bytes) {
  if (bytes.empty()) return console_.ok();
  if (!quiet_) console_.write(bytes);
  file_.write(forFile(bytes));
  return console_.ok();
}

bool ReportSink::goingOn() const { return (quiet_ || console_.ok()) && sys::stopSignal() == 0; }

void ReportSink::toFile(std::string_view piece) {
  if (piece.empty()) return;
  through_ = true;
  static_cast<void>(file_.writeOwed(forFile(piece)));
}

bool ReportSink::toConsole(std::string_view piece) {
  if (quiet_) return goingOn();
  return console_.writeThrough(piece) == piece.size() && goingOn();
}

bool ReportSink::writeBlock(const ReportBlock& block) {
  const std::string_view bytes = block.view();
  if (bytes.empty()) return goingOn();
  const std::size_t got = quiet_ ? bytes.size() : console_.writeThrough(bytes);
  toFile(bytes.substr(0, got == bytes.size() ? got : block.boundaryWithin(got)));
  return got == bytes.size() && goingOn();
}

void ReportSink::finish() {
  if (!lag_ || !started_) return;
  if (through_) {
    static_cast<void>(file_.writeOwed("\n"));
  } else {
    file_.put('\n');
  }
}

}  // namespace verinum
