#include "printers/summary.h"

#include <string>

namespace verinum {

namespace {

void writeCount(Output& err, std::uint64_t n, std::string_view what) {
  err.write(std::to_string(n));
  err.write(what);
}

}  // namespace

void writeSummary(const Tally& tally, Output& err) {
  err.write("verinum: ");
  writeCount(err, tally.total(), " lines: ");
  writeCount(err, tally.total(Outcome::valid), " valid, ");
  writeCount(err, tally.total(Outcome::invalid), " invalid, ");
  writeCount(err, tally.total(Outcome::invalidLength), " invalid length, ");
  writeCount(err, tally.total(Outcome::checksum), " checksum, ");
  writeCount(err, tally.total(Outcome::unknownType), " unknown type\n");
  for (const NumberType& type : kNumberTypes) {
    if (!tally.seen(type)) continue;
    err.write("verinum:   ");
    err.write(type.keyword);
    err.write(": ");
    writeCount(err, tally.count(type, Outcome::valid), " valid, ");
    writeCount(err, tally.count(type, Outcome::invalid), " invalid, ");
    writeCount(err, tally.count(type, Outcome::invalidLength), " invalid length, ");
    writeCount(err, tally.count(type, Outcome::checksum), " checksum\n");
  }
}

bool allAccepted(const Tally& tally) noexcept {
  return tally.total(Outcome::invalid) == 0 && tally.total(Outcome::invalidLength) == 0 &&
         tally.total(Outcome::unknownType) == 0;
}

}  // namespace verinum
