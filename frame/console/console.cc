#include "frame/console/console.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "frame/base/utf8.h"
#include "frame/base/windows_text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace frame {

#ifdef _WIN32
namespace {

UINT savedOutputCodePage = 0;

void restoreOutputCodePage() { SetConsoleOutputCP(savedOutputCodePage); }

bool isConsole(DWORD stdHandle) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(stdHandle), &mode) != 0;
}

// True when no other process shares the console: Windows made it for this
// program (Explorer, a shortcut), and it goes away when the program ends. A
// console started from cmd or PowerShell also holds the shell.
bool consoleIsOurs() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && isConsole(STD_INPUT_HANDLE) &&
         isConsole(STD_OUTPUT_HANDLE);
}

// The code page of text piped in by a batch file: the console's, or with no
// console (or one in UTF-8, which the bytes are not) the user's OEM code
// page. GetOEMCP() would say UTF-8, which the manifest makes the process's
// own code page.
UINT pipedCodePage() {
  UINT console = GetConsoleCP();
  if (console != 0 && console != CP_UTF8) return console;
  DWORD oem = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&oem), sizeof oem / sizeof(wchar_t)) == 0 ||
      oem == 0 || oem == CP_UTF8) {
    return 850;  // the western European DOS code page
  }
  return oem;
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
  if (!isConsole(stdHandle)) return;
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

// The console of standard output, for clearWindow().
class StdoutScreen : public ConsoleScreen {
 public:
  StdoutScreen() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  bool state(State& s) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    s.topLeft = {info.srWindow.Left, info.srWindow.Top};
    s.bottomRight = {info.srWindow.Right, info.srWindow.Bottom};
    s.cursor = {info.dwCursorPosition.X, info.dwCursorPosition.Y};
    s.attributes = info.wAttributes;
    return true;
  }
  void newLines(int count) override {
    std::wstring ends(static_cast<std::size_t>(count), L'\n');
    DWORD written;
    WriteConsoleW(out_, ends.data(), static_cast<DWORD>(ends.size()), &written, nullptr);
  }
  void blank(Cell start, int count, unsigned attributes) override {
    COORD at = {static_cast<SHORT>(start.x), static_cast<SHORT>(start.y)};
    DWORD written;
    FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(count), at, &written);
    FillConsoleOutputAttribute(out_, static_cast<WORD>(attributes), static_cast<DWORD>(count), at,
                               &written);
  }
  void moveCursor(Cell to) override {
    SetConsoleCursorPosition(out_, {static_cast<SHORT>(to.x), static_cast<SHORT>(to.y)});
  }

 private:
  HANDLE out_;
};

}  // namespace
#endif

Console systemConsole() {
#ifdef _WIN32
  bool terminal = isConsole(STD_OUTPUT_HANDLE);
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
  bool alone = consoleIsOurs();
  std::size_t errWidth = windowWidth(STD_ERROR_HANDLE);
#else
  // A standard stream that was closed (`>&-`) would be the descriptor the
  // next file opened gets: the banner would land in the new file. Hold its
  // place with /dev/null opened the other way, so that writing to a closed
  // stdout still fails, as it should, and no file takes its number.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
  bool terminal = ::isatty(STDOUT_FILENO) == 1;
  bool alone = false;  // a terminal window outlives the programs it runs
  std::size_t errWidth = 0;
  winsize size{};
  // An editor that runs a build on a terminal of its own says so with
  // TERM=dumb (Emacs' compile): it reads one message per line, as scripts do.
  const char* term = std::getenv("TERM");
  bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (!dumb && ::isatty(STDERR_FILENO) == 1 && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
    errWidth = size.ws_col;
  }
#endif
  return Console{std::cin, std::cout, std::cerr, terminal, alone, errWidth};
}

void holdWindow(Console& console) {
  if (!console.ownWindow) return;
  console.out << "\nPress Enter to close this window." << std::flush;
  readInputLine(console);
}

void clearScreen(Console& console) {
  if (!console.outIsTerminal) return;
#ifdef _WIN32
  console.out.flush();
  StdoutScreen screen;
  clearWindow(screen);
#else
  console.out << "\x1b[2J\x1b[H";
#endif
}

LetterBuffer::LetterBuffer(Write write) : write_(std::move(write)) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

LetterBuffer::int_type LetterBuffer::overflow(int_type c) {
  if (!writeOut()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int LetterBuffer::sync() { return writeOut() ? 0 : -1; }

bool LetterBuffer::writeOut() {
  std::size_t held = static_cast<std::size_t>(pptr() - pbase());
  std::size_t whole = completeUtf8Prefix(std::string_view(pbase(), held));
  bool ok = whole == 0 || write_(std::string_view(pbase(), whole));
  // The unfinished letter, at most 3 bytes, moves to the front.
  std::memmove(buffer_, buffer_ + whole, held - whole);
  setp(buffer_, buffer_ + sizeof buffer_);
  pbump(static_cast<int>(held - whole));
  return ok;
}

void clearWindow(ConsoleScreen& screen) {
  ConsoleScreen::State s;
  if (!screen.state(s)) return;
  int height = s.bottomRight.y - s.topLeft.y + 1;
  bool shows = s.cursor.y > s.topLeft.y || s.cursor.x > s.topLeft.x;
  if (shows && height > 0) {
    screen.newLines(height);
    if (!screen.state(s)) return;
  }
  int width = s.bottomRight.x - s.topLeft.x + 1;
  // Row by row: the window may be narrower than the buffer, and the cells
  // right of it are not its to blank.
  for (int y = s.topLeft.y; y <= s.bottomRight.y && width > 0; ++y) {
    screen.blank({s.topLeft.x, y}, width, s.attributes);
  }
  screen.moveCursor(s.topLeft);
}

std::string readInputLine(Console& console) {
  std::string line;
#ifdef _WIN32
  // Typed at a console, the name is read as UTF-16, which holds every
  // letter; the console's narrow code page would lose those outside it.
  if (&console.in == &std::cin && isConsole(STD_INPUT_HANDLE)) {
    std::wstring wide;
    wchar_t c;
    DWORD got;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1 &&
           c != L'\n') {
      wide += c;
    }
    line = fromWide(wide);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
#endif
  std::getline(console.in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
#ifdef _WIN32
  if (&console.in == &std::cin && !isValidUtf8(line)) line = fromCodePage(line, pipedCodePage());
#endif
  return line;
}

void writeBytes(Console& console, std::string_view bytes) {
#ifdef _WIN32
  if (&console.out == &std::cout) {
    console.out.flush();
    std::fflush(stdout);
    int mode = _setmode(_fileno(stdout), _O_BINARY);
    console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    console.out.flush();
    std::fflush(stdout);
    if (mode != -1) _setmode(_fileno(stdout), mode);
    return;
  }
#endif
  console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  console.out.flush();
}

std::vector<std::string> commandLine(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  // The narrow argv is in the ANSI code page and loses every letter outside
  // it; the wide command line has them all.
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 1; i < count; ++i) args.push_back(fromWide(wide[i]));
    LocalFree(wide);
  }
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

}  // namespace frame
