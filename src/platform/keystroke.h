#ifndef VERINUM_KEYSTROKE_H_
#define VERINUM_KEYSTROKE_H_

#include <optional>

#include "sinks/output.h"

namespace verinum {

/// Where the pauses of the help screen and of paging read their key.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Flushes `console`, so that the prompt is shown, once a key can be taken
  /// without echo, then waits for one key. Nullopt at end of input, on a read
  /// error, or when the console could not be flushed (nothing is waited for).
  virtual std::optional<char> readKey(Output& console) = 0;
};

/// Keys from standard input. On a terminal a key is read without echo and
/// without waiting for Enter, and the terminal's mode is restored before
/// returning, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the
/// program during the wait. Elsewhere a key is one byte.
class StdinKeys final : public KeySource {
 public:
  std::optional<char> readKey(Output& console) override;
};

}  // namespace verinum

#endif  // VERINUM_KEYSTROKE_H_
