// Reads "from,number,to" lines (batch keywords) and writes, one line each,
// convert(from, number, to), or "-" where there is none. The conformance
// script compares it with python-stdnum's conversions.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "number_types.h"
#include "verinum/verinum.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string_view text(line);
    const std::size_t first = text.find(',');
    const std::size_t second = text.rfind(',');
    const verinum::NumberType* from = verinum::findByKeyword(text.substr(0, first));
    const verinum::NumberType* to = verinum::findByKeyword(text.substr(second + 1));
    if (first == std::string_view::npos || first == second || from == nullptr || to == nullptr) return 2;
    const std::optional<std::string> converted =
        verinum::convert(from->type, text.substr(first + 1, second - first - 1), to->type);
    std::cout << converted.value_or("-") << '\n';
  }
  return std::cout.good() ? 0 : 2;
}
