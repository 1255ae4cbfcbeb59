// The only place that changes the Windows console's input mode.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "keystroke.h"

namespace verinum {

namespace {

// The console and the mode to restore, read by the control handler.
HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;

// Runs on a thread of its own when Ctrl-C, Ctrl-Break, closing the console
// window, logoff or shutdown end the program during the wait. FALSE passes
// the event on to the default handler, which ends the process.
BOOL WINAPI restoreAndPassOn(DWORD /*event*/) {
  SetConsoleMode(consoleInput, savedMode);
  return FALSE;
}

// Puts the console into single-key mode for its lifetime. Processed input
// stays on, so that Ctrl-C still ends the program.
class RawMode {
 public:
  RawMode() {
    SetConsoleCtrlHandler(restoreAndPassOn, TRUE);
    SetConsoleMode(consoleInput, savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    // Drops what is left of a key that sent several records (a character
    // outside the Basic Multilingual Plane, a composed character), so that
    // it does not reach the shell once the mode is back.
    FlushConsoleInputBuffer(consoleInput);
    SetConsoleMode(consoleInput, savedMode);
    SetConsoleCtrlHandler(restoreAndPassOn, FALSE);
  }
};

bool isModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

// The first byte a terminal would send for the key: the character's first
// byte in UTF-8, or ESC for a key without a character (arrows, function keys).
char firstByte(wchar_t c) {
  if (c == 0) return '\x1b';
  if (c < 0x80) return static_cast<char>(c);
  if (c < 0x800) return static_cast<char>(0xc0 | (c >> 6));
  if (c >= 0xd800 && c < 0xdc00) return static_cast<char>(0xf0);  // a surrogate pair: 4 bytes
  return static_cast<char>(0xe0 | (c >> 12));
}

// One key press from the console; modifier keys alone and key releases are
// not keys. Nullopt when the console cannot be read.
std::optional<char> readConsoleKey() {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(consoleInput, &record, 1, &count)) return std::nullopt;
    if (count != 1 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || (key.uChar.UnicodeChar == 0 && isModifier(key.wVirtualKeyCode))) continue;
    return firstByte(key.uChar.UnicodeChar);
  }
}

// One byte from a pipe or a file, read past the C runtime so that no text
// mode stands in between.
std::optional<char> readByte(HANDLE input) {
  char c = 0;
  DWORD n = 0;
  if (ReadFile(input, &c, 1, &n, nullptr) && n == 1) return c;
  return std::nullopt;  // end of input, a broken pipe or another error
}

}  // namespace

std::optional<char> StdinKeys::readKey(Output& console) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // On a console the mode changes before the prompt shows, so a key pressed
  // as soon as it appears is not echoed.
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    consoleInput = input;
    savedMode = mode;
    const RawMode raw;
    return console.flush() ? readConsoleKey() : std::nullopt;
  }
  return console.flush() ? readByte(input) : std::nullopt;
}

}  // namespace verinum
