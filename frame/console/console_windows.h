// What the Windows sources of the console share (Windows builds only).
#ifndef FRAME_CONSOLE_CONSOLE_WINDOWS_H_
#define FRAME_CONSOLE_CONSOLE_WINDOWS_H_

namespace frame {

// Whether the standard handle `stdHandle` (STD_INPUT_HANDLE, ...; a DWORD)
// is a console, not a file or a pipe.
bool isConsoleHandle(unsigned long stdHandle);

}  // namespace frame

#endif  // FRAME_CONSOLE_CONSOLE_WINDOWS_H_
