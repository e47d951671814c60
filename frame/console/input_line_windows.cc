#include <windows.h>

#include "frame/base/utf8.h"
#include "frame/base/windows_text.h"
#include "frame/console/console_windows.h"
#include "frame/console/input_line.h"

namespace frame {
namespace {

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

std::string pipedLineText(const std::string& line) {
  return isValidUtf8(line) ? line : fromCodePage(line, pipedCodePage());
}

std::string readInputLine(Console& console) {
  std::string line;
  // Typed at a console, the name is read as UTF-16, which holds every
  // letter; the console's narrow code page would lose those outside it.
  const bool standard = &console.in == &standardInput();
  if (standard && isConsoleHandle(STD_INPUT_HANDLE)) {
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
  line = readLine(console.in);
  if (standard) line = pipedLineText(line);
  return line;
}

}  // namespace frame
