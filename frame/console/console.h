// The text console of a run: standard input, output and error, whether
// output goes to a terminal, whether the window is the program's alone, and
// how wide its lines may be.
//
// Text is UTF-8 inside the programs. On Windows, what goes to a console
// window is written as UTF-16 (WriteConsoleW, text_streams.h), so that no
// code page stands between a name and the screen; redirected or piped, it
// stays the same UTF-8 bytes.
#ifndef FRAME_CONSOLE_CONSOLE_H_
#define FRAME_CONSOLE_CONSOLE_H_

#include <cstddef>

#include "frame/console/text_streams.h"

namespace frame {

struct Console {
  InStream& in;
  OutStream& out;
  OutStream& err;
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

// The process's own console (standard input, output and error). On POSIX a
// standard stream that was closed is held open on /dev/null, so that no
// file the run opens takes its number; on Windows the console's output
// code page is UTF-8 until the program ends, and standard output and error
// write UTF-16 to a console window.
Console systemConsole();

// The process's standard input and output, as systemConsole() gives them:
// a run tells by them whether a console is the process's own or a test's.
InStream& standardInput();
OutStream& standardOutput();

}  // namespace frame

#endif  // FRAME_CONSOLE_CONSOLE_H_
