// The only place that changes the terminal's mode.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/keystroke.h"
#include "platform/signals.h"

namespace verinum {

namespace {

// The modes to restore and to take again, read by the signal handlers.
struct termios savedMode;
struct termios rawMode;

void restoreMode() noexcept { tcsetattr(STDIN_FILENO, TCSANOW, &savedMode); }
void takeRawMode() noexcept { tcsetattr(STDIN_FILENO, TCSANOW, &rawMode); }

// Puts the terminal into single-key mode for its lifetime; the signals that
// end or stop the program meanwhile give the terminal its mode back first.
class RawMode {
 public:
  RawMode() {
    rawMode = savedMode;
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    signals_.emplace(restoreMode, takeRawMode);
    takeRawMode();
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  // TCSANOW keeps keys typed ahead: they answer the next prompts. The
  // handlers go after the mode is back.
  ~RawMode() { restoreMode(); }

 private:
  std::optional<sys::TerminalSignals> signals_;
};

std::optional<unsigned char> readByte() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

// A byte that follows at once, as the rest of a key's sequence does.
std::optional<unsigned char> followingByte() {
  constexpr int kWithinMs = 50;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&in, 1, kWithinMs);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 ? readByte() : std::nullopt;
}

// Takes the rest of a key that sends several bytes: an escape sequence (an
// arrow, F5, Alt and a key) or a multi-byte UTF-8 character.
void skipRestOfKey(unsigned char first) {
  if (first == 0x1B) {
    const unsigned char second = followingByte().value_or(0);
    if (second == 'O') {  // SS3: one more byte (F1..F4 on many terminals)
      static_cast<void>(followingByte());
      return;
    }
    if (second != '[') return;  // a lone Escape, or Alt and a key
    // CSI: parameter and intermediate bytes up to a final byte 0x40..0x7E.
    for (std::optional<unsigned char> c = followingByte(); c && (*c < 0x40 || *c > 0x7E); c = followingByte()) {
    }
    return;
  }
  int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  while (continuation-- > 0) {
    const std::optional<unsigned char> c = followingByte();
    if (!c || (*c & 0xC0) != 0x80) return;
  }
}

}  // namespace

std::optional<char> StdinKeys::readKey(Output& console) {
  // On a terminal the mode changes before the prompt shows, so a key pressed
  // as soon as it appears is not echoed.
  if (tcgetattr(STDIN_FILENO, &savedMode) != 0) {
    if (!console.flush()) return std::nullopt;
    const std::optional<unsigned char> c = readByte();
    return c ? std::optional<char>(static_cast<char>(*c)) : std::nullopt;
  }
  const RawMode raw;
  if (!console.flush()) return std::nullopt;
  const std::optional<unsigned char> c = readByte();
  if (!c) return std::nullopt;
  skipRestOfKey(*c);
  return static_cast<char>(*c);
}

}  // namespace verinum
