#include "frame/console/clear_screen.h"

namespace frame {

void clearWindow(ConsoleScreen& screen) {
  ConsoleScreen::State s;
  if (!screen.state(s)) return;
  int height = s.bottomRight.y - s.topLeft.y + 1;
  bool shows = s.cursor.y > s.topLeft.y || s.cursor.x > s.topLeft.x;
  if (shows && height > 0) {
    screen.newLines(height);
    if (!screen.state(s)) return;
  }
  int width = s.bottomRight.x - s.topLeft.x + 1;
  // Row by row: the window may be narrower than the buffer, and the cells
  // right of it are not its to blank.
  for (int y = s.topLeft.y; y <= s.bottomRight.y && width > 0; ++y) {
    screen.blank({s.topLeft.x, y}, width, s.attributes);
  }
  screen.moveCursor(s.topLeft);
}

}  // namespace frame
