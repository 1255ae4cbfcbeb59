#include "generation_mode.h"

#include <string>

#include "verinum/generator.h"

namespace verinum {

std::optional<Failure> patternFailure(std::string_view pattern) noexcept {
  switch (checkPattern(pattern)) {
    case PatternError::none: return std::nullopt;
    case PatternError::badCharacters: return Failure::badPattern;
    case PatternError::unreachable: break;
  }
  return Failure::unreachablePattern;
}

namespace {

constexpr int kPageSize = 10;

}  // namespace

ExitStatus runGenerate(std::string_view pattern, Output& file, Output& console, KeySource& keys) {
  // One unseeded sequence for the whole run: the same pattern shows the same
  // numbers on every run and every platform.
  Random rng;  // NOLINT(cert-msc32-c,cert-msc51-cpp): never seeded, by design
  if (pattern.back() == kQueryMarker) {
    const std::string number = createNumMod10(pattern, rng).value();
    console.write(number);
    console.put('\n');
    file.put('\n');
    file.write(number);
    return kExitSuccess;
  }
  console.write("\n\nShowing first 10 combinations...\n\n");
  for (;;) {
    for (int i = 0; i < kPageSize; ++i) {
      const std::string number = createNumMod10(pattern, rng).value();
      console.put('\n');
      console.write(number);
      file.put('\n');
      file.write(number);
    }
    console.write("\n\nSee more combinations (Y/N)?\n\n");
    // What was shown is in the file before the wait, whatever ends it.
    if (!file.flush()) break;
    const std::optional<char> key = keys.readKey(console);
    if (!key || (*key != 'y' && *key != 'Y')) break;
  }
  return kExitSuccess;
}

}  // namespace verinum
