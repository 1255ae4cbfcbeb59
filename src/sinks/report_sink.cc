#include "sinks/report_sink.h"

#include <utility>

#include "platform/signals.h"

namespace verinum {

std::string_view ReportSink::forFile(std::string_view bytes) {
  if (lag_ && (!started_ || caughtUp_)) bytes.remove_prefix(1);
  started_ = true;
  caughtUp_ = false;
  return bytes;
}

bool ReportSink::write(std::string_view bytes) {
  if (bytes.empty()) return console_.ok();
  if (!quiet_) console_.write(bytes);
  file_.write(forFile(bytes));
  return console_.ok();
}

bool ReportSink::goingOn() const { return (quiet_ || console_.ok()) && sys::stopSignal() == 0; }

void ReportSink::reportEnds(std::uint64_t at) {
  if (at <= written_) {
    whole_ = at;
  } else {
    pending_ = at;
  }
}

void ReportSink::afterFileWrite() {
  if (pending_ != 0 && pending_ <= written_) whole_ = std::exchange(pending_, 0);
  if (!file_.ok()) static_cast<void>(file_.cutTo(whole_));
}

void ReportSink::toFile(std::string_view bytes, const std::vector<std::size_t>& ends) {
  if (bytes.empty()) return;
  through_ = true;
  const std::uint64_t start = given_;
  given_ += bytes.size();
  bytes = forFile(bytes);
  if (!file_.isOpen() || !file_.ok()) return;
  written_ += file_.writeOwed(bytes);
  for (const std::size_t end : ends) {
    if (start + end > given_) break;
    reportEnds(start + end);
  }
  afterFileWrite();
}

void ReportSink::toFile(std::string_view piece) { toFile(piece, {}); }

bool ReportSink::toConsole(std::string_view piece) {
  if (quiet_) return goingOn();
  return console_.writeThrough(piece) == piece.size() && goingOn();
}

bool ReportSink::writeBlock(const ReportBlock& block) {
  const std::string_view bytes = block.view();
  if (bytes.empty()) return goingOn();
  std::size_t got = quiet_ ? bytes.size() : console_.writeThrough(bytes);
  // Stopped in the middle of a report: the console gets the rest of it, if
  // it takes it soon, so that a reader of the pipe does not get a cut record.
  // Not the report of a line too long to hold, which may take long.
  if (got != bytes.size() && console_.ok() && sys::stopSignal() != 0) {
    const std::size_t end = block.boundaryFrom(got);
    if (!block.longReportEndsAt(end)) got += console_.writeWithin(bytes.substr(got, end - got), kFinishWithin);
  }
  toFile(bytes.substr(0, got == bytes.size() ? got : block.boundaryWithin(got)), block.ends());
  return got == bytes.size() && goingOn();
}

void ReportSink::catchUp() {
  if (caughtUp_) return;
  finish();
  caughtUp_ = lag_ && started_ && through_;
}

void ReportSink::finish() {
  if (!lag_ || !started_ || caughtUp_) return;
  if (through_) {
    if (!file_.isOpen() || !file_.ok()) return;
    written_ += file_.writeOwed("\n");
    afterFileWrite();
  } else {
    file_.put('\n');
  }
}

}  // namespace verinum
