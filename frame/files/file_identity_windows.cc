#include <windows.h>

#include "frame/base/windows_text.h"
#include "frame/files/file_identity.h"

namespace frame {

std::optional<FileId> identityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Opened for no access at all, shared with everyone: it only asks who the
  // file is, and a file the game holds open is looked at all the same.
  HANDLE handle =
      CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace frame
