// What the Windows sources of the console share (Windows builds only).
#ifndef FRAME_CONSOLE_CONSOLE_WINDOWS_H_
#define FRAME_CONSOLE_CONSOLE_WINDOWS_H_

#include <string>

namespace frame {

// Whether the standard handle `stdHandle` (STD_INPUT_HANDLE, ...; a DWORD)
// is a console, not a file or a pipe.
bool isConsoleHandle(unsigned long stdHandle);

// Ctrl-Z, which ends the text of a DOS text file: standard input that is
// no console ends at it.
constexpr char kEndOfText = '\x1A';

// A line of standard input that is no console (a pipe, a file), as UTF-8:
// bytes that are not UTF-8 are taken in the code page a batch file's echo
// writes (the console's, or the user's OEM code page).
std::string pipedLineText(const std::string& line);

}  // namespace frame

#endif  // FRAME_CONSOLE_CONSOLE_WINDOWS_H_
