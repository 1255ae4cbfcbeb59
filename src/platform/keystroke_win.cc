// The only place that changes the Windows console's input mode.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include "platform/io.h"
#include "platform/keystroke.h"
#include "platform/signals.h"

namespace verinum {

namespace {

// The console and the mode to restore, read by the control handler.
HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;

void restoreMode() noexcept { SetConsoleMode(consoleInput, savedMode); }

// Puts the console into single-key mode for its lifetime. Processed input
// stays on, so that Ctrl-C still ends the program.
class RawMode {
 public:
  RawMode() : signals_(restoreMode, nullptr) {
    SetConsoleMode(consoleInput, savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    // Keys typed ahead stay in the buffer: they answer the next prompts.
    SetConsoleMode(consoleInput, savedMode);
  }

 private:
  sys::TerminalSignals signals_;  // removed after the mode is back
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

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c < 0xE000; }

// The first byte a terminal would send for the key: ESC for a key without a
// character (arrows, function keys) and for Alt and a key (but AltGr, which
// is Ctrl and Alt, types characters), else the character's first UTF-8 byte.
char firstByte(const KEY_EVENT_RECORD& key) {
  const wchar_t c = key.uChar.UnicodeChar;
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (c == 0 || (alt && !ctrl)) return '\x1b';
  if (c < 0x80) return static_cast<char>(c);
  if (c < 0x800) return static_cast<char>(0xC0 | (c >> 6));
  if (isHighSurrogate(c)) return static_cast<char>(0xF0);  // four bytes in UTF-8
  return static_cast<char>(0xE0 | (c >> 12));
}

// Takes the second half of a character outside the Basic Multilingual Plane,
// which the console gives as a record of its own, so that the character
// counts as one key. Records of other keys are left in the buffer.
void skipLowSurrogate() {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!PeekConsoleInputW(consoleInput, &record, 1, &count) || count != 1) return;
    const bool keyDown = record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
    if (keyDown && !isLowSurrogate(record.Event.KeyEvent.uChar.UnicodeChar)) return;
    if (!ReadConsoleInputW(consoleInput, &record, 1, &count)) return;
    if (keyDown) return;
  }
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
    if (isHighSurrogate(key.uChar.UnicodeChar)) skipLowSurrogate();
    return firstByte(key);
  }
}

std::optional<char> readByte() {
  char c = 0;
  return sys::readSome(sys::kStdin, &c, 1) == 1 ? std::optional<char>(c) : std::nullopt;
}

}  // namespace

std::optional<char> StdinKeys::readKey(Output& console) {
  // On a console the mode changes before the prompt shows, so a key pressed
  // as soon as it appears is not echoed.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives handles as integers.
  const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(sys::kStdin));
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return console.flush() ? readByte() : std::nullopt;
  consoleInput = input;
  savedMode = mode;
  const RawMode raw;
  return console.flush() ? readConsoleKey() : std::nullopt;
}

}  // namespace verinum
