#ifndef VERINUM_SINGLE_MODE_H_
#define VERINUM_SINGLE_MODE_H_

#include <string_view>

#include "exit_status.h"
#include "number_types.h"
#include "record.h"
#include "report.h"
#include "tally.h"

namespace verinum {

/// Single-number mode: reports `number`, checked as a `type`, into `sink`,
/// and counts it in `tally`.
ExitStatus runSingle(const NumberType& type, std::string_view number, const CheckOptions& options,
                     const ReportWriter& writer, ReportSink& sink, Tally& tally);

}  // namespace verinum

#endif  // VERINUM_SINGLE_MODE_H_
