// Clearing the screen before the banner. The screen is cleared only on a
// terminal (the ANSI "clear, home" sequence on POSIX, the console API on
// Windows), so that redirected output is plain text that scripts can read.
#ifndef FRAME_CONSOLE_CLEAR_SCREEN_H_
#define FRAME_CONSOLE_CLEAR_SCREEN_H_

#include "frame/console/console.h"

namespace frame {

// Blanks the screen and homes the cursor, when output is a terminal. On
// Windows only the visible window is blanked, after what it shows has been
// moved up into the lines above it (clearWindow()): the output of earlier
// runs, a batch file's loop over tracks, stays there to scroll back to.
void clearScreen(Console& console);

// The calls of the Windows console that a screen clear makes, behind an
// interface that a test can fake. Cells count from 0 at the buffer's top
// left.
class ConsoleScreen {
 public:
  struct Cell {
    int x = 0;
    int y = 0;
  };
  struct State {
    Cell topLeft, bottomRight;  // of the visible window, both inclusive
    Cell cursor;
    unsigned attributes = 0;  // the colours text is written in
  };
  virtual ~ConsoleScreen() = default;
  // False when there is no console to clear.
  virtual bool state(State& state) = 0;
  // Writes `count` line ends at the cursor: the console moves its window
  // down to keep the cursor in sight, scrolling the buffer at its end.
  virtual void newLines(int count) = 0;
  // Blanks `count` cells from `start` on, in `attributes`.
  virtual void blank(Cell start, int count, unsigned attributes) = 0;
  virtual void moveCursor(Cell to) = 0;
};

// Blanks the visible window of `screen`, row by row, and puts the cursor at
// its top left. When the window shows anything (the cursor is past its top
// left), it is first moved down by a window's height of line ends, so that
// what it showed goes into the lines above it, not away; the rest of the
// buffer is never touched.
void clearWindow(ConsoleScreen& screen);

}  // namespace frame

#endif  // FRAME_CONSOLE_CLEAR_SCREEN_H_
