// The text console of a run: standard input, output and error, and whether
// output goes to a terminal.
//
// The screen is cleared only on a terminal (the ANSI "clear, home" sequence on
// POSIX, the console API on Windows), so that redirected output is plain text
// that scripts can read.
//
// Text is UTF-8 inside the programs. On Windows, what goes to a console
// window is written as UTF-16 (WriteConsoleW), so that no code page stands
// between a name and the screen; redirected or piped, it stays the same
// UTF-8 bytes.
#ifndef FRAME_CONSOLE_CONSOLE_H_
#define FRAME_CONSOLE_CONSOLE_H_

#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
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
  bool ownWindow = false;
  // The columns a line on stderr may take in the window it shows in; 0 when
  // stderr is no terminal (a file, a pipe), or its width cannot be told. In
  // a window of the program's own, stdout shows in that same window.
  std::size_t errWidth = 0;
};

// The process's own console (std::cin, std::cout, std::cerr).
Console systemConsole();

// When the window is the program's alone, asks for Enter before it closes,
// so that what the run printed can be read.
void holdWindow(Console& console);

// Blanks the screen and homes the cursor, when output is a terminal. On
// Windows only the visible window is blanked, after what it shows has been
// moved up into the lines above it (clearWindow()): the output of earlier
// runs, a batch file's loop over tracks, stays there to scroll back to.
void clearScreen(Console& console);

// A stream buffer that hands what is put into it to `write` in whole UTF-8
// letters: at a flush, or when its buffer is full, the first bytes of a
// letter whose last ones are still to come are held back until they come.
// On Windows, standard output and error write through one to a console
// window, converting to UTF-16 there.
class LetterBuffer : public std::streambuf {
 public:
  // Writes whole letters; false when they could not be written.
  using Write = std::function<bool(std::string_view text)>;
  explicit LetterBuffer(Write write);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool writeOut();

  Write write_;
  char buffer_[1024];
};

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

// Reads one line; the line end, LF or CR LF, is not part of it. At the end of
// input, returns what was read so far (an empty string if nothing). On
// Windows, a line typed at the console is read as UTF-16, and piped bytes
// that are not UTF-8 are taken in the console's input code page (a batch
// file's echo writes cp850 or cp1252); either way the result is UTF-8.
std::string readInputLine(Console& console);

// Writes `bytes` to the console's output exactly as they are. Windows opens
// stdout in text mode, which would turn the CR LF of decoded text into
// CR CR LF; this writes it in binary mode.
void writeBytes(Console& console, std::string_view bytes);

// The command-line arguments without the program name, as UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace frame

#endif  // FRAME_CONSOLE_CONSOLE_H_
