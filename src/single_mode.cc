#include "single_mode.h"

namespace verinum {

Record checkNumber(const NumberType& type, std::string_view number) noexcept {
  Record record;
  record.number = number;
  record.keyword = type.keyword;
  record.hasKeyword = true;
  record.type = &type;
  record.result = check(*type.rule, number);
  return record;
}

ExitStatus runSingle(const NumberType& type, std::string_view number, const ReportWriter& writer, ReportSink& sink) {
  ByteBuffer report;
  writer.begin(report);
  writer.append(report, checkNumber(type, number));
  sink.write(report.view());
  sink.finish();
  return kExitSuccess;
}

}  // namespace verinum
