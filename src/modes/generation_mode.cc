#include "modes/generation_mode.h"

#include <string>

#include "verinum/generator.h"

namespace verinum {

Failure patternFailure(PatternError error) noexcept {
  return error == PatternError::badCharacters ? Failure::badPattern : Failure::unreachablePattern;
}

namespace {

constexpr int kPageSize = 10;

}  // namespace

ExitStatus runGenerate(const Pattern& pattern, Output& file, Output& console, KeySource& keys) {
  // One unseeded sequence for the whole run: the same pattern shows the same
  // numbers on every run and every platform.
  Random rng;  // NOLINT(cert-msc32-c,cert-msc51-cpp): never seeded, by design
  if (pattern.text().back() == kQueryMarker) {
    const std::string number = createNumMod10(pattern, rng);
    console.write(number);
    console.put('\n');
    file.put('\n');
    file.write(number);
    return kExitSuccess;
  }
  console.write("\n\nShowing first 10 combinations...\n\n");
  for (;;) {
    for (int i = 0; i < kPageSize; ++i) {
      const std::string number = createNumMod10(pattern, rng);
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
