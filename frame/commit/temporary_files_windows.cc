// The signal registry on Windows: Ctrl-C, Ctrl-Break and a closed console
// window remove the registered temporaries. Nothing is held: the console
// handler runs on a thread of its own, not in the middle of a step.
#include <windows.h>

#include <cstring>

#include "frame/base/windows_text.h"
#include "frame/commit/temporary_files.h"
#include "frame/commit/temporary_files_platform.h"

namespace frame {
namespace signals {
namespace {

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    removeAll();
  }
  return FALSE;  // and let Windows end the program as it would have
}

}  // namespace

void installHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

bool store(Slot& slot, const Folder& folder, const std::string& name) {
  std::wstring stored;
  try {
    stored = toWide(folder.pathOf(name));
  } catch (...) {
    return false;
  }
  if (stored.size() >= kPathChars) return false;
  std::memcpy(slot.path, stored.c_str(), (stored.size() + 1) * sizeof(wchar_t));
  slot.folder = -1;
  return true;
}

void removeStored(const Slot& slot) noexcept {
  // The file is open, shared for deletion: it goes when closed.
  DeleteFileW(reinterpret_cast<const wchar_t*>(slot.path));
}

}  // namespace signals

SignalsHeld::SignalsHeld() { (void)outermost_; }
SignalsHeld::~SignalsHeld() {}  // not defaulted: the POSIX one is not trivial
SignalsLetThrough::SignalsLetThrough() { (void)depth_; }
SignalsLetThrough::~SignalsLetThrough() {}  // as above

}  // namespace frame
