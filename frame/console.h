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
#include <string_view>
#include <vector>

namespace frame {

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal = false;
  // The console window was made for this program alone: it was started from
  // Explorer (a double-click, a file dropped on it), and the window closes
  // when it ends. Its input and output are that window, not redirected.
  bool aloneOnConsole = false;
};

// The process's own console (std::cin, std::cout, std::cerr).
Console systemConsole();

// When the window is the program's alone, asks for Enter before it closes,
// so that what the run printed can be read.
void holdWindow(Console& console);

// Blanks the screen and homes the cursor, when output is a terminal.
void clearScreen(Console& console);

// Reads one line; the line end, LF or CR LF, is not part of it. At the end of
// input, returns what was read so far (an empty string if nothing). On
// Windows, a line typed at the console is read as UTF-16, and piped bytes
// that are not UTF-8 are taken in the console's input code page (a batch
// file's echo writes cp850 or cp1252); either way the result is UTF-8.
std::string readInputLine(Console& console);

// A file name as typed or pasted at the prompt: without the spaces and tabs
// around it and one pair of double quotes around it (Explorer's "Copy as
// path" and a file dragged into a console window add them), or of single
// quotes (as some terminals paste a dragged file).
std::string typedName(std::string_view line);

// The names in a line typed or pasted at the prompt: several files dragged
// into a console window come each in double quotes, separated by spaces
// ("a.sc_" "b c.sc_"); a line without quotes is one name, spaces and all
// (typedName()). An empty line gives one empty name: it names no file.
std::vector<std::string> typedNames(std::string_view line);

// Writes `bytes` to the console's output exactly as they are. Windows opens
// stdout in text mode, which would turn the CR LF of decoded text into
// CR CR LF; this writes it in binary mode.
void writeBytes(Console& console, std::string_view bytes);

// The command-line arguments without the program name, as UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace frame

#endif  // FRAME_CONSOLE_H_
