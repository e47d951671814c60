#include <windows.h>

#include <string>

#include "frame/base/windows_text.h"
#include "frame/watch/text_editor.h"

namespace frame {

bool hasTextEditor() { return true; }

std::optional<Failure> openInTextEditor(const std::string& path) {
  try {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
      return Failure(path, "cannot start Notepad: " + windowsErrorText(GetLastError()));
    }
    const std::wstring program = std::wstring(folder, n) + L"\\notepad.exe";
    // The full path: Notepad names it in its title, and the working folder
    // of a run that goes on may not be the one the name was given in.
    std::wstring wide = toWide(path);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    size = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) {
      return Failure(path, "cannot start Notepad: " + windowsErrorText(GetLastError()));
    }
    full.resize(size);
    std::optional<std::string> name = commandLineArgument(fromWide(full));
    std::optional<std::string> self = commandLineArgument(fromWide(program));
    if (!name || !self) {
      return Failure(path, "cannot be opened in Notepad: its name holds a double quote");
    }
    std::wstring line = toWide(*self + " " + *name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No handle of this run is handed down: Notepad outlives the window.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
      return Failure(path, "cannot start Notepad: " + windowsErrorText(GetLastError()));
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return std::nullopt;
  } catch (const Failure& f) {  // a name that is not valid UTF-8 or UTF-16
    return f;
  }
}

}  // namespace frame
