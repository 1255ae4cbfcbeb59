#include "record.h"

#include <algorithm>

#include "batch_mode.h"

namespace verinum {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view compacted(std::string_view number, std::string& scratch) {
  if (std::none_of(number.begin(), number.end(), [](char c) { return isBlank(c) || c == '-'; })) return number;
  scratch.clear();
  for (const char c : number) {
    if (!isBlank(c) && c != '-') scratch += c;
  }
  return scratch;
}

std::string_view trimmed(std::string_view keyword) {
  while (!keyword.empty() && isBlank(keyword.front())) keyword.remove_prefix(1);
  while (!keyword.empty() && isBlank(keyword.back())) keyword.remove_suffix(1);
  return keyword;
}

}  // namespace

Record checkNumber(const NumberType& type, std::string_view number, const CheckOptions& options, std::string& scratch) {
  Record record;
  record.number = number;
  record.checked = options.compact ? compacted(number, scratch) : number;
  record.keyword = type.keyword;
  record.hasKeyword = true;
  record.type = &type;
  record.result = check(type.type, record.checked);
  return record;
}

Record checkLine(std::string_view line, std::uint64_t lineNumber, const CheckOptions& options, std::string& scratch) {
  Record record;
  record.line = lineNumber;
  const std::size_t start = extractNum(line, record.number);
  record.hasKeyword = start <= line.size();
  record.keyword = extractOption(line, start);
  if (options.compact) {
    record.type = findByKeywordIgnoringCase(trimmed(record.keyword));
    record.checked = compacted(record.number, scratch);
  } else {
    record.type = findByKeyword(record.keyword);
    record.checked = record.number;
  }
  if (record.type != nullptr) record.result = check(record.type->type, record.checked);
  return record;
}

}  // namespace verinum
