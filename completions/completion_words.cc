// Prints the type table for the completion scripts: one line per type, its
// option, batch keyword and label separated by tabs, in the table's order.
#include <cstdio>
#include <string>

#include "record/number_types.h"

int main() {
  std::string words;
  for (const verinum::NumberType& type : verinum::kNumberTypes) {
    words.append(type.option).append("\t").append(type.keyword).append("\t").append(type.label).append("\n");
  }
  const bool written = std::fwrite(words.data(), 1, words.size(), stdout) == words.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
