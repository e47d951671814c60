/*
 * Fills the stamp from one query on a handle that is opened just for it and closed again. A path
 * that cannot be opened, a failed query or a folder leaves the default stamp, whose exists is
 * false.
 */
#include <windows.h>

#include "frame/base/windows_text.h"
#include "frame/files/file_stamp.h"

namespace frame {

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  // No access asked and every sharing allowed: an editor saving the file
  // meanwhile is not held up.
  HANDLE h =
      CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    stamp.exists = true;
    // The high half counts units of 2^32 bytes: high 1 and low 5 give 4294967301.
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  CloseHandle(h);
  return stamp;
}

}  // namespace frame
