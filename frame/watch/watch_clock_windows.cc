#include <windows.h>

#include "frame/watch/watch_clock.h"

namespace frame {

bool enterOnStdin(int ms, bool& open) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!open || !GetConsoleMode(in, &mode)) {
    // Piped or redirected: there is no key to press.
    open = false;
    Sleep(static_cast<DWORD>(ms));
    return false;
  }
  // The console's input is signalled while it holds events: keys, but also
  // the mouse and the focus, which are read here and let go.
  if (WaitForSingleObject(in, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return false;
  INPUT_RECORD events[64];
  DWORD got = 0;
  if (!ReadConsoleInputW(in, events, 64, &got)) {
    open = false;
    return false;
  }
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& e = events[i];
    if (e.EventType == KEY_EVENT && e.Event.KeyEvent.bKeyDown &&
        (e.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ||
         e.Event.KeyEvent.uChar.UnicodeChar == L'\r')) {
      return true;
    }
  }
  return false;
}

}  // namespace frame
