/*
 * Clears the screen with escape sequences when output is a terminal.
 */
#include "frame/console/clear_screen.h"

namespace frame {

void clearScreen(Console& console) {
  if (!console.outIsTerminal) return;
  console.out << "\x1b[2J\x1b[H";
}

}  // namespace frame
