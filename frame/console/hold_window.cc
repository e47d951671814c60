/*
 * Shows the prompt, flushed so that it is visible before the wait, and drops the line read.
 */
#include "frame/console/hold_window.h"

#include "frame/console/input_line.h"

namespace frame {

void holdWindow(Console& console) {
  if (!console.ownWindow) return;
  console.out << "\nPress Enter to close this window.";
  console.out.flush();
  readInputLine(console);
}

}  // namespace frame
