#ifndef VERINUM_SUMMARY_H_
#define VERINUM_SUMMARY_H_

#include "record/tally.h"
#include "sinks/output.h"

namespace verinum {

/// Writes the counts of `tally`: a line for the whole run, then a line for
/// each type that occurred, in table order.
void writeSummary(const Tally& tally, Output& err);

/// Whether every record was valid or an answered query (what -strict asks).
[[nodiscard]] bool allAccepted(const Tally& tally) noexcept;

}  // namespace verinum

#endif  // VERINUM_SUMMARY_H_
