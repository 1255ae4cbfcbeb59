// The only place that changes the terminal's mode.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "keystroke.h"

namespace verinum {

namespace {

// Signals that end the program: the terminal is restored, then the signal is
// delivered again with its default action. SIGPIPE comes from the flush of
// the prompt when the console's reader has gone away.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The modes to restore and to take again, read by the signal handlers.
struct termios savedMode;
struct termios rawMode;

extern "C" void restoreAndRedeliver(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  // Nothing is left to do if these fail: the signal is then ignored.
  static_cast<void>(std::signal(sig, SIG_DFL));
  static_cast<void>(std::raise(sig));
}

// Ctrl-Z: the terminal goes back to its mode while the program is stopped,
// and single-key mode is taken again when it continues (SIGCONT).
extern "C" void suspend(int /*sig*/) {
  const int saved = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  struct sigaction stop = {};
  struct sigaction ours = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread while it waits for a key.
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  static_cast<void>(raise(SIGTSTP));  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
  errno = saved;
}

extern "C" void resume(int /*sig*/) {
  const int saved = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
  errno = saved;
}

struct Handler {
  int sig;
  void (*handler)(int);
};
constexpr Handler kHandlers[] = {
    {SIGINT, restoreAndRedeliver},
    {SIGTERM, restoreAndRedeliver},
    {SIGHUP, restoreAndRedeliver},
    {SIGQUIT, restoreAndRedeliver},
    {SIGPIPE, restoreAndRedeliver},
    {SIGTSTP, suspend},
    {SIGCONT, resume},
};

// Puts the terminal into single-key mode for its lifetime.
class RawMode {
 public:
  RawMode() {
    rawMode = savedMode;
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
      struct sigaction action = {};
      action.sa_handler = kHandlers[i].handler;
      sigemptyset(&action.sa_mask);
      for (const int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
      action.sa_flags = SA_RESTART;
      installed_[i] = sigaction(kHandlers[i].sig, nullptr, &previous_[i]) == 0 &&
                      // A signal the parent set to ignore stays ignored.
                      previous_[i].sa_handler != SIG_IGN && sigaction(kHandlers[i].sig, &action, nullptr) == 0;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    // TCSANOW keeps keys typed ahead: they answer the next prompts.
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
      if (installed_[i]) sigaction(kHandlers[i].sig, &previous_[i], nullptr);
    }
  }

 private:
  struct sigaction previous_[std::size(kHandlers)] = {};
  bool installed_[std::size(kHandlers)] = {};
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
