// The check of every type, checkDigit(), detect() and the digit codec, each
// result compared with a plain second implementation of the same rule. The
// input is checked twice: as raw bytes against every type, and shaped into a
// number of one type (its first byte picks the type, the second the length,
// the rest become digits with an occasional `*`, X, x, M or raw byte), so
// that most inputs pass the length check and reach the sums.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "record/number_types.h"
#include "verinum/verinum.h"

namespace {

using verinum::CheckResult;
using verinum::Type;
using verinum::Verdict;

int digit(char c) { return c - '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(const std::string& s) {
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// 10 - (s mod 10), 0 for 10.
int tenMinus(int s) { return (10 - s % 10) % 10; }

// GS1: weights 3, 1, 3, ... from the right end of the body.
int gs1(const std::string& body) {
  int sum = 0;
  int weight = 3;
  for (auto it = body.rbegin(); it != body.rend(); ++it, weight = 4 - weight) sum += weight * digit(*it);
  return tenMinus(sum);
}

// The UPC-A body that a UPC-E body stands for, rule by rule as GS1 tables it.
std::string upcA(const std::string& e) {
  const std::string ns = e.substr(0, 1);
  const std::string d = e.substr(1);
  switch (d[5]) {
    case '0':
    case '1':
    case '2': return ns + d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
    case '3': return ns + d.substr(0, 3) + "00000" + d.substr(3, 2);
    case '4': return ns + d.substr(0, 4) + "00000" + d.substr(4, 1);
    default: return ns + d.substr(0, 5) + "0000" + d[5];
  }
}

std::size_t lengthOf(Type type, std::size_t given) {
  switch (type) {
    case Type::imei: return 15;
    case Type::issn: return 8;
    case Type::routing: return 9;
    case Type::isbn10: return 10;
    case Type::isbn13:
    case Type::ean: return 13;
    case Type::upc: return 12;
    case Type::uspsmo: return 11;
    case Type::gtin8:
    case Type::upce: return 8;
    case Type::gtin14: return 14;
    case Type::sscc: return 18;
    case Type::ismn: return given == 10 ? 10 : 13;
    case Type::bankcrd: break;
  }
  return given;
}

// The check value of `body` (its length one short of the type's), or nothing
// for a character the type does not allow there.
std::optional<int> referenceValue(Type type, const std::string& body) {
  if (type == Type::ismn && body.size() == 9) {
    if (body[0] != 'M') return std::nullopt;
    const std::string rest = body.substr(1);
    if (!allDigits(rest)) return std::nullopt;
    return gs1("9790" + rest);
  }
  if (!allDigits(body)) return std::nullopt;
  int sum = 0;
  const int n = static_cast<int>(body.size());
  const auto at = [&body](int i) { return digit(body[static_cast<std::size_t>(i)]); };
  switch (type) {
    case Type::imei:
    case Type::bankcrd:
      for (int i = 0; i < n; ++i) {
        int d = at(n - 1 - i);
        if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum = (sum + d) % 10;
      }
      return tenMinus(sum);
    case Type::isbn10:
      for (int i = 0; i < n; ++i) sum += (i + 1) * at(i);
      return sum % 11;
    case Type::issn:
      for (int i = 0; i < n; ++i) sum += (8 - i) * at(i);
      return (11 - sum % 11) % 11;
    case Type::uspsmo:
      for (int i = 0; i < n; ++i) sum += at(i);
      return sum % 9;
    case Type::routing: {
      const int weights[] = {7, 3, 9};
      for (int i = 0; i < n; ++i) sum += weights[i % 3] * at(i);
      return sum % 10;
    }
    case Type::upce:
      if (body[0] != '0' && body[0] != '1') return std::nullopt;
      return gs1(upcA(body));
    case Type::ismn:
      if (body.compare(0, 4, "9790") != 0) return std::nullopt;
      return gs1(body);
    default: return gs1(body);  // isbn13, ean, upc, gtin8, gtin14, sscc
  }
}

CheckResult reference(Type type, const std::string& number) {
  const std::size_t length = lengthOf(type, number.size());
  if (number.size() != length) return {Verdict::badLength};
  if (number.empty()) return {Verdict::invalid};
  const std::optional<int> value = referenceValue(type, number.substr(0, number.size() - 1));
  if (!value) return {Verdict::invalid};
  const bool queries = type != Type::imei && type != Type::bankcrd;
  const bool x = type == Type::isbn10 || type == Type::issn;
  const char last = number.back();
  if (queries && last == '*') return {Verdict::checksum, *value};
  int given = -1;
  if (isDigit(last)) given = digit(last);
  if (x && (last == 'X' || last == 'x')) given = 10;
  return {given == *value ? Verdict::valid : Verdict::invalid};
}

// A number of `type` made of `data`: digits mostly, now and then a character
// that exercises a rule, and the lengths of the type or one off them.
std::string shaped(Type type, std::uint8_t lengthByte, const std::uint8_t* data, std::size_t size) {
  std::size_t length = lengthOf(type, lengthByte % 2 == 0 ? 10 : 13);
  if (type == Type::bankcrd) length = lengthByte % 40;
  if (lengthByte >= 0xF0 && length > 0) {
    if (lengthByte % 2 == 0) {
      ++length;
    } else {
      --length;
    }
  }
  std::string number;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = i < size ? data[i] : 0;
    if (b < 0xF0) {
      number += static_cast<char>('0' + b % 10);
    } else {
      static constexpr char kSpecial[] = {'*', 'X', 'x', 'M', '\0', '/', ':', '\xFF'};
      number += kSpecial[b % 8];
    }
  }
  if (type == Type::ismn && length == 13 && lengthByte % 4 == 1) number.replace(0, 4, "9790");
  if (type == Type::upce && !number.empty() && lengthByte % 4 == 3) number[0] = '0';
  return number;
}

void compare(Type type, const std::string& number) {
  const CheckResult got = verinum::check(type, number);
  if (got.verdict == Verdict::checksum && (got.checksum < 0 || got.checksum > 10)) std::abort();
  if (!(got == reference(type, number))) std::abort();
  if (number.empty()) return;
  // checkDigit takes the body exactly when the check reaches the check character.
  const std::string body = number.substr(0, number.size() - 1);
  const std::optional<int> value = verinum::checkDigit(type, body);
  if (got.verdict == Verdict::badLength ? value.has_value() : value != referenceValue(type, body)) std::abort();
  if (got.verdict == Verdict::valid && !verinum::detect(number).contains(type)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const char c : raw) {
    const int d = verinum::char2int(c);
    if (d != (isDigit(c) ? digit(c) : -1)) std::abort();
    if (verinum::int2char(static_cast<signed char>(c)) != (c >= 0 && c <= 9 ? '0' + c : '\0')) std::abort();
  }
  for (const verinum::NumberType& row : verinum::kNumberTypes) compare(row.type, raw);
  if (size >= 2) {
    const auto type = static_cast<Type>(data[0] % verinum::kTypeCount);
    compare(type, shaped(type, data[1], data + 2, size - 2));
  }
  return 0;
}
