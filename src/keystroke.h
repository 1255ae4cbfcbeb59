#ifndef VERINUM_KEYSTROKE_H_
#define VERINUM_KEYSTROKE_H_

#include <optional>

namespace verinum {

/// Where the pauses of the help screen and of paging read their key.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// One key, or nullopt at end of input or on a read error.
  virtual std::optional<char> readKey() = 0;
};

/// Keys from standard input. On a terminal a key is read without echo and
/// without waiting for Enter, and the terminal's mode is restored before
/// returning, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the
/// program during the wait. Elsewhere a key is one byte.
class StdinKeys final : public KeySource {
 public:
  std::optional<char> readKey() override;
};

}  // namespace verinum

#endif  // VERINUM_KEYSTROKE_H_
