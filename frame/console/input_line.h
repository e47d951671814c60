// One line of what the user types (or a pipe gives) at the console.
#ifndef FRAME_CONSOLE_INPUT_LINE_H_
#define FRAME_CONSOLE_INPUT_LINE_H_

#include <string>

#include "frame/console/console.h"

namespace frame {

// Reads one line; the line end, LF or CR LF, is not part of it. At the end of
// input, returns what was read so far (an empty string if nothing). On
// Windows, a line typed at the console is read as UTF-16, and piped bytes
// that are not UTF-8 are taken in the console's input code page (a batch
// file's echo writes cp850 or cp1252); either way the result is UTF-8.
std::string readInputLine(Console& console);

}  // namespace frame

#endif  // FRAME_CONSOLE_INPUT_LINE_H_
