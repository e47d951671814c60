// The text console of a run: standard input, output and error, and whether
// output goes to a terminal.
//
// The screen is cleared only on a terminal (the ANSI "clear, home" sequence on
// POSIX, the console API on Windows), so that redirected output is plain text
// that scripts can read.
#ifndef FRAME_CONSOLE_H_
#define FRAME_CONSOLE_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace frame {

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal = false;
};

// The process's own console (std::cin, std::cout, std::cerr).
Console systemConsole();

// Blanks the screen and homes the cursor, when output is a terminal.
void clearScreen(Console& console);

// Reads one line; the line end, LF or CR LF, is not part of it. At the end of
// input, returns what was read so far (an empty string if nothing).
std::string readInputLine(Console& console);

// The command-line arguments without the program name, as UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace frame

#endif  // FRAME_CONSOLE_H_
