#ifndef VERINUM_TABLE_TABLE_OPTIONS_H_
#define VERINUM_TABLE_TABLE_OPTIONS_H_

#include <optional>
#include <vector>

#include "table/columns.h"

namespace verinum {

/// The options of table input: without a column, input is batch input.
struct TableOptions {
  std::vector<table::ColumnRequest> columns;  ///< -column, in the order given.
  std::optional<char> delimiter;              ///< -delimiter.

  [[nodiscard]] bool on() const { return !columns.empty(); }
};

}  // namespace verinum

#endif  // VERINUM_TABLE_TABLE_OPTIONS_H_
