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

// Every -column counts, in the order given; the last -delimiter does.
std::optional<SettingsError> parseTableOptions(Args args, Settings& settings) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (std::string_view(args[i]) != "-column") continue;
    if (i + 1 == args.size()) return SettingsError{Failure::missingValue, "-column"};
    table::ColumnSpec spec;
    switch (table::parseColumnSpec(args[i + 1], settings.check.compact, spec)) {
      case table::SpecError::none: break;
      case table::SpecError::noColon: return SettingsError{Failure::badColumn, "-column"};
      case table::SpecError::unknownType: return SettingsError{Failure::badColumnType, "-column"};
    }
    settings.table.columns.push_back(std::move(spec));
  }
  std::optional<SettingsError> error;
  if (const std::optional<std::string_view> delimiter = valueOf("-delimiter", args, error)) {
    if (*delimiter == "tab") {
      settings.table.delimiter = '\t';
    } else if (delimiter->size() == 1 && static_cast<unsigned char>(delimiter->front()) < 0x80 &&
               delimiter->front() != '"' && delimiter->front() != '\n' && delimiter->front() != '\r') {
      settings.table.delimiter = delimiter->front();
    } else {
      return SettingsError{Failure::badDelimiter, "-delimiter"};
    }
  }
  return error;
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
  if (error) return error;
  return parseTableOptions(args, settings);
}

}  // namespace verinum
