#include "single_mode.h"

#include <string>

namespace verinum {

ExitStatus runSingle(const NumberType& type, std::string_view number, const CheckOptions& options,
                     const ReportWriter& writer, ReportSink& sink, Tally& tally) {
  std::string scratch;
  const Record record = checkNumber(type, number, options, scratch);
  tally.add(record);
  ByteBuffer report;
  writer.begin(report);
  writer.append(report, record);
  sink.write(report.view());
  sink.finish();
  return kExitSuccess;
}

}  // namespace verinum
