#include <windows.h>

#include <cerrno>

#include "frame/base/diagnostic.h"
#include "frame/base/windows_text.h"
#include "frame/commit/safe_output_platform.h"
#include "frame/files/os_file.h"

namespace frame {
namespace output {

int folderRefusal(const std::string& shown) {
  return pathKind(shown) == PathKind::kDirectory ? 0 : ENOENT;
}

const char* readOnlyAdvice() { return "clear Read-only in its Properties if it should be"; }

// A file another program holds open without letting others delete it (the
// game, an editor) cannot be replaced, nor can a new name of it be removed
// again: wait for it as a replace would, and refuse it before anything is
// made beside it.
void waitUntilFree(const std::string& target, const std::string& file) {
  for (int attempt = 0;; ++attempt) {
    HANDLE handle = CreateFileW(toWide(file).c_str(), DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return;
    }
    DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) return;
    if (attempt >= 40) {
      throw Failure(target,
                    "cannot replace: it is in use by another program (is the game running?)");
    }
    Sleep(50);
  }
}

}  // namespace output
}  // namespace frame
