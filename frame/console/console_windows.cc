#include "frame/console/console_windows.h"

#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "frame/console/console.h"
#include "frame/console/letter_buffer.h"

namespace frame {

bool isConsoleHandle(unsigned long stdHandle) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(stdHandle), &mode) != 0;
}

namespace {

UINT savedOutputCodePage = 0;

void restoreOutputCodePage() { SetConsoleOutputCP(savedOutputCodePage); }

// True when no other process shares the console: Windows made it for this
// program (Explorer, a shortcut), and it goes away when the program ends. A
// console started from cmd or PowerShell also holds the shell.
bool consoleIsOurs() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && isConsoleHandle(STD_INPUT_HANDLE) &&
         isConsoleHandle(STD_OUTPUT_HANDLE);
}

// Writes UTF-8 `text` to `console` as UTF-16, through WriteConsoleW: the
// console shows every letter, whatever its code page. Bytes that are no
// UTF-8 show as U+FFFD.
bool writeConsole(HANDLE console, std::string_view text) {
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                       &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Makes `stream` write to the console through writeConsole() when
// `stdHandle` is a console. The buffer is never freed: the standard streams
// are flushed at exit, after every static object is gone.
void writeAsUtf16(std::ostream& stream, DWORD stdHandle) {
  if (!isConsoleHandle(stdHandle)) return;
  stream.flush();
  HANDLE console = GetStdHandle(stdHandle);
  stream.rdbuf(
      new LetterBuffer([console](std::string_view text) { return writeConsole(console, text); }));
}

// The columns of the window of the console `stdHandle` is, but the last: a
// letter written there moves the cursor to the next line at once, so that
// a line end after it would leave an empty line. 0 with no console.
std::size_t windowWidth(DWORD stdHandle) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(stdHandle), &info)) return 0;
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
}

}  // namespace

Console systemConsole() {
  bool terminal = isConsoleHandle(STD_OUTPUT_HANDLE);
  if (terminal && savedOutputCodePage == 0) {
    // Names are UTF-8 inside the programs; let the console show them so,
    // and give it back its own code page when the program ends.
    savedOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::atexit(restoreOutputCodePage);
  }
  static bool wide = false;
  if (!wide) {
    wide = true;
    writeAsUtf16(std::cout, STD_OUTPUT_HANDLE);
    writeAsUtf16(std::cerr, STD_ERROR_HANDLE);
  }
  return Console{std::cin, std::cout,       std::cerr,
                 terminal, consoleIsOurs(), windowWidth(STD_ERROR_HANDLE)};
}

}  // namespace frame
