// The two batch line helpers, until they live apart from the batch runner's
// threads and files.
#include "batch_mode.h"

namespace verinum {

std::size_t extractNum(std::string_view line, std::string_view& number) noexcept {
  const std::size_t comma = line.find(',');
  number = line.substr(0, comma);
  return comma == std::string_view::npos ? line.size() + 1 : comma + 1;
}

std::string_view extractOption(std::string_view line, std::size_t start) noexcept {
  return start < line.size() ? line.substr(start) : std::string_view();
}

}  // namespace verinum
