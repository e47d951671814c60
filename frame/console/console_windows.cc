#include "frame/console/console_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "frame/console/console.h"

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

// Writes to the C library's `stream` (stdout, stderr): redirected or
// piped, text mode makes each LF a CR LF, as Windows programs write text.
OutStream::Write fileWrite(std::FILE* stream) {
  return [stream](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
           std::fflush(stream) == 0;
  };
}

// Makes `stream` write to the console through writeConsole() when
// `stdHandle` is a console.
void writeAsUtf16(OutStream& stream, DWORD stdHandle) {
  if (!isConsoleHandle(stdHandle)) return;
  HANDLE console = GetStdHandle(stdHandle);
  stream.redirect([console](std::string_view text) { return writeConsole(console, text); },
                  OutStream::Hold::kUnfinishedLetters);
}

OutStream& standardError() {
  static OutStream err(fileWrite(stderr));
  return err;
}

// Standard input through the C library, where it is not a console (a
// console is read as UTF-16, input_line_windows.cc). It is read in binary
// mode, so that no CR is held back; a Ctrl-Z still ends the text, as it
// ends a text file of DOS (one that `copy con` or an old editor wrote).
class FileIn : public InStream {
  std::optional<char> readByte() override {
    int c = ended_ ? EOF : std::getc(stdin);
    if (c == EOF || c == kEndOfText) {
      ended_ = true;
      return std::nullopt;
    }
    return static_cast<char>(c);
  }
  bool ended_ = false;
};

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

InStream& standardInput() {
  static FileIn in;
  return in;
}

OutStream& standardOutput() {
  static OutStream out(fileWrite(stdout));
  return out;
}

Console systemConsole() {
  bool terminal = isConsoleHandle(STD_OUTPUT_HANDLE);
  if (terminal && savedOutputCodePage == 0) {
    // Names are UTF-8 inside the programs; let the console show them so,
    // and give it back its own code page when the program ends.
    savedOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::atexit(restoreOutputCodePage);
  }
  // Standard input is read a byte at a time, and as bytes (no CR looked
  // ahead at and held back), so that a line read here leaves what follows
  // it (a second line of a pipe) where the watch of saves reads it
  // (watch_events.h): one reader, not two buffers.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  _setmode(_fileno(stdin), _O_BINARY);
  static bool wide = false;
  if (!wide) {
    wide = true;
    writeAsUtf16(standardOutput(), STD_OUTPUT_HANDLE);
    writeAsUtf16(standardError(), STD_ERROR_HANDLE);
  }
  return Console{standardInput(), standardOutput(), standardError(),
                 terminal,        consoleIsOurs(),  windowWidth(STD_ERROR_HANDLE)};
}

}  // namespace frame
