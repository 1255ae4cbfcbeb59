#ifndef VERINUM_SINGLE_MODE_H_
#define VERINUM_SINGLE_MODE_H_

#include <string_view>

#include "exit_status.h"
#include "number_types.h"
#include "report.h"

namespace verinum {

/// The record of checking `number` as a `type` from the command line.
Record checkNumber(const NumberType& type, std::string_view number) noexcept;

/// Single-number mode: reports `number`, checked as a `type`, into `sink`.
ExitStatus runSingle(const NumberType& type, std::string_view number, const ReportWriter& writer, ReportSink& sink);

}  // namespace verinum

#endif  // VERINUM_SINGLE_MODE_H_
