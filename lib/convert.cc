// Conversions of a valid number into the forms it has in related types.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "verinum/verinum.h"

namespace verinum {
inline namespace v1 {

namespace {

// The parts, one after the other, followed by their check character as a
// `type`. Every body built here comes from a valid number, so it has one.
std::string complete(Type type, std::initializer_list<std::string_view> parts) {
  std::string number;
  for (const std::string_view part : parts) number += part;
  number += checkCharacter(type, number).value();
  return number;
}

// The type that one conversion step leads to from `type`, if any.
std::optional<Type> wider(Type type) noexcept {
  switch (type) {
    case Type::isbn10: return Type::isbn13;
    case Type::isbn13:
    case Type::issn:
    case Type::ismn:
    case Type::upc: return Type::ean;
    case Type::upce: return Type::upc;
    case Type::ean:
    case Type::gtin8: return Type::gtin14;
    default: return std::nullopt;
  }
}

// `number`, a valid `type` in canonical form, written as wider(type).
std::string widen(Type type, std::string_view number) {
  const std::string_view body = number.substr(0, number.size() - 1);
  switch (type) {
    case Type::isbn10: return complete(Type::isbn13, {"978", body});
    case Type::issn: return complete(Type::ean, {"977", body, "00"});
    case Type::upce: {
      const auto upcA = detail::upcEExpansion(body);
      return complete(Type::upc, {std::string_view(upcA.data(), upcA.size())});
    }
    case Type::upc: return complete(Type::ean, {"0", body});
    case Type::ean:
    case Type::gtin8: return complete(Type::gtin14, {std::string_view("000000").substr(0, 13 - body.size()), body});
    default: return complete(Type::ean, {body});  // isbn13, ismn: the same digits
  }
}

// A valid `number` of `type` with its check character recomputed; an ISMN in
// its 13-digit form.
std::string canonical(Type type, std::string_view number) {
  const std::string_view body = number.substr(0, number.size() - 1);
  if (type == Type::ismn && body.size() == 9) return complete(type, {"9790", body.substr(1)});
  return complete(type, {body});
}

}  // namespace

std::optional<std::string> convert(Type from, std::string_view number, Type to) {
  if (check(from, number).verdict != Verdict::valid) return std::nullopt;
  std::string converted = canonical(from, number);
  // The steps form chains that only widen, but for isbn13 -> isbn10, so
  // walking up from `from` meets every type it reaches.
  for (Type at = from;;) {
    if (at == to) return converted;
    if (at == Type::isbn13 && to == Type::isbn10) {
      if (converted.substr(0, 3) != "978") return std::nullopt;
      return complete(Type::isbn10, {std::string_view(converted).substr(3, 9)});
    }
    const std::optional<Type> next = wider(at);
    if (!next) return std::nullopt;
    converted = widen(at, converted);
    at = *next;
  }
}

}  // namespace v1
}  // namespace verinum
