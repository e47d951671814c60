#include "frame/console.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "frame/windows_text.h"
#else
#include <fcntl.h>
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
  bool alone = consoleIsOurs();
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
#endif
  return Console{std::cin, std::cout, std::cerr, terminal, alone};
}

void holdWindow(Console& console) {
  if (!console.aloneOnConsole) return;
  console.out << "\nPress Enter to close this window." << std::flush;
  readInputLine(console);
}

std::string typedName(std::string_view line) {
  auto trim = [](std::string_view s) {
    std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return std::string_view();
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
  };
  line = trim(line);
  if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
      line.back() == line.front()) {
    line = line.substr(1, line.size() - 2);
  }
  return std::string(line);
}

std::vector<std::string> typedNames(std::string_view line) {
  // No quotes, or one pair around the whole: one name, spaces and all.
  std::size_t quotes = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
  std::string whole = typedName(line);
  if (quotes < 2 || whole.find('"') == std::string::npos) return {whole};
  // Several files dragged in: each in quotes, or bare where it holds no
  // space (Windows quotes only those that do).
  std::vector<std::string> names;
  std::string word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      if (quoted || !word.empty()) names.push_back(word);
      word.clear();
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (!word.empty()) names.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) names.push_back(word);
  return names;
}

void clearScreen(Console& console) {
  if (!console.outIsTerminal) return;
#ifdef _WIN32
  console.out.flush();
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD home = {0, 0};
  DWORD written;
  FillConsoleOutputCharacterW(out, L' ', cells, home, &written);
  FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &written);
  SetConsoleCursorPosition(out, home);
#else
  console.out << "\x1b[2J\x1b[H";
#endif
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
