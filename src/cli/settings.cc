#include "cli/settings.h"

#include <charconv>

namespace verinum {

std::size_t checkArg(std::string_view option, Args args) noexcept {
  for (std::size_t i = args.size(); i-- > 1;) {
    if (args[i] == option) return i;
  }
  return 0;
}

namespace {

constexpr unsigned kMaxJobs = 1024;

// The value of the last `option`: nullopt when the option is absent, an
// error when it stands last.
std::optional<std::string_view> valueOf(std::string_view option, Args args, std::optional<SettingsError>& error) {
  const std::size_t i = checkArg(option, args);
  if (i == 0) return std::nullopt;
  if (i + 1 == args.size()) {
    if (!error) error = SettingsError{Failure::missingValue, option};
    return std::nullopt;
  }
  return std::string_view(args[i + 1]);
}

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "text") return Format::text;
  if (name == "csv") return Format::csv;
  if (name == "json") return Format::json;
  return std::nullopt;
}

}  // namespace

std::optional<SettingsError> parseSettings(Args args, Settings& settings) {
  std::optional<SettingsError> error;
  if (const std::optional<std::string_view> name = valueOf("-format", args, error)) {
    const std::optional<Format> format = formatNamed(*name);
    if (!format) return SettingsError{Failure::badFormat, "-format"};
    settings.format = *format;
  }
  if (error) return error;
  settings.strict = checkArg("-strict", args) != 0;
  settings.quiet = checkArg("-q", args) != 0;
  settings.summary = checkArg("-summary", args) != 0;
  settings.check.compact = checkArg("-compact", args) != 0;
  if (const std::optional<std::string_view> jobs = valueOf("-j", args, error)) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(jobs->data(), jobs->data() + jobs->size(), n);
    if (ec != std::errc() || end != jobs->data() + jobs->size() || n == 0 || n > kMaxJobs) {
      return SettingsError{Failure::badJobs, "-j"};
    }
    settings.jobs = n;
  }
  if (const std::optional<std::string_view> to = valueOf("-to", args, error)) {
    settings.to = findByKeyword(*to);
    if (settings.to == nullptr) return SettingsError{Failure::badType, "-to"};
  }
  return error;
}

}  // namespace verinum
