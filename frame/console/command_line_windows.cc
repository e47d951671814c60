#include <windows.h>

#include "frame/base/windows_text.h"
#include "frame/console/command_line.h"

namespace frame {

std::vector<std::string> commandLine(int /*argc*/, char** /*argv*/) {
  // The narrow argv is in the ANSI code page and loses every letter outside
  // it; the wide command line has them all.
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 1; i < count; ++i) args.push_back(fromWide(wide[i]));
    LocalFree(wide);
  }
  return args;
}

}  // namespace frame
