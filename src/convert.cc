// Conversions of a valid number into the forms it has in related types.
#include <optional>
#include <string>
#include <string_view>

#include "verinum/verinum.h"

namespace verinum {
inline namespace v1 {

namespace {

// `body` followed by its check character as a `type`. Every body built here
// comes from a valid number, so it always has one.
std::string complete(Type type, std::string body) {
  body += checkCharacter(type, body).value();
  return body;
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
    case Type::isbn10: return complete(Type::isbn13, "978" + std::string(body));
    case Type::issn: return complete(Type::ean, "977" + std::string(body) + "00");
    case Type::upce: {
      const auto upcA = detail::upcEExpansion(body);
      return complete(Type::upc, std::string(upcA.begin(), upcA.end()));
    }
    case Type::upc: return complete(Type::ean, "0" + std::string(body));
    case Type::ean:
    case Type::gtin8: return complete(Type::gtin14, std::string(13 - body.size(), '0') + std::string(body));
    default: return complete(Type::ean, std::string(body));  // isbn13, ismn: the same digits
  }
}

// A valid `number` of `type` with its check character recomputed; an ISMN in
// its 13-digit form.
std::string canonical(Type type, std::string_view number) {
  const std::string_view body = number.substr(0, number.size() - 1);
  if (type == Type::ismn && body.size() == 9) return complete(type, "9790" + std::string(body.substr(1)));
  return complete(type, std::string(body));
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
      return complete(Type::isbn10, converted.substr(3, 9));
    }
    const std::optional<Type> next = wider(at);
    if (!next) return std::nullopt;
    converted = widen(at, converted);
    at = *next;
  }
}

}  // namespace v1
}  // namespace verinum
