// The only place that changes the terminal's mode.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "keystroke.h"

namespace verinum {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The mode to restore, read by the signal handler.
struct termios savedMode;

extern "C" void restoreAndRedeliver(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  // Nothing is left to do if these fail: the signal is then ignored.
  static_cast<void>(std::signal(sig, SIG_DFL));
  static_cast<void>(std::raise(sig));
}

// Puts the terminal into single-key mode for its lifetime.
class RawMode {
 public:
  RawMode() {
    struct sigaction action = {};
    action.sa_handler = restoreAndRedeliver;
    sigemptyset(&action.sa_mask);
    for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
    termios raw = savedMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    // TCSAFLUSH drops the rest of a key that sends several bytes (arrows,
    // function keys), so it does not echo once the mode is back.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedMode);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  }

 private:
  struct sigaction previous_[std::size(kStopSignals)] = {};
};

std::optional<char> readByte() {
  char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

}  // namespace

std::optional<char> StdinKeys::readKey(Output& console) {
  // On a terminal the mode changes before the prompt shows, so a key pressed
  // as soon as it appears is not echoed.
  std::optional<RawMode> raw;
  if (tcgetattr(STDIN_FILENO, &savedMode) == 0) raw.emplace();
  return console.flush() ? readByte() : std::nullopt;
}

}  // namespace verinum
