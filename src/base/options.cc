/*
 * Turns rows of the option table into text: a row's words become a phrase for messages, and a
 * whole row becomes one line for completions.
 */
#include "base/options.h"

namespace verinum {

std::string wordList(const OptionRow& row) {
  std::string list;
  for (std::size_t i = 0; const std::optional<std::string_view> word = wordOf(row, i); ++i) {
    // Looks one word ahead: in text|csv|json, csv still has json after it and gets a comma, while
    // json has nothing after it and gets "or".
    if (i != 0) list += wordOf(row, i + 1) ? ", " : " or ";
    list += *word;
  }
  return list;
}

std::string completionLine(const OptionRow& row) {
  std::string_view value = "-";
  switch (row.value) {
    case ValueKind::none: break;
    case ValueKind::file: value = "file"; break;
    case ValueKind::number: value = "number"; break;
    case ValueKind::pattern: value = "pattern"; break;
    case ValueKind::count: value = "count"; break;
    case ValueKind::type: value = "type"; break;
    case ValueKind::word: value = row.words; break;
    case ValueKind::column: value = "column"; break;
    case ValueKind::character: value = "character"; break;
  }
  std::string line(row.name);
  line.append(" ").append(value).append(" ").append(row.description);
  return line;
}

}  // namespace verinum
