// Prints the type table for the completion scripts: one line per type, its
// option, batch keyword and label separated by tabs, in the table's order.
#include <cstdio>
#include <string_view>

#include "number_types.h"

namespace {

void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main() {
  for (const verinum::NumberType& type : verinum::kNumberTypes) {
    put(type.option);
    put("\t");
    put(type.keyword);
    put("\t");
    put(type.label);
    put("\n");
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
