// The end of a run in a window of the program's own: the window would
// close, and what the run printed with it, the moment the program ends.
#ifndef FRAME_CONSOLE_HOLD_WINDOW_H_
#define FRAME_CONSOLE_HOLD_WINDOW_H_

#include "frame/console/console.h"

namespace frame {

// When the window is the program's alone (Console::ownWindow), asks for
// Enter before it closes, so that what the run printed can be read; does
// nothing otherwise.
void holdWindow(Console& console);

}  // namespace frame

#endif  // FRAME_CONSOLE_HOLD_WINDOW_H_
