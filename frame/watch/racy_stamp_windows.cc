#include <windows.h>

#include <cwchar>

#include "frame/base/windows_text.h"
#include "frame/watch/racy_stamp.h"

namespace frame {

const std::int64_t kStampPerSecond = 10000000;  // 100 ns, as FILETIME

std::int64_t stampNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                   now.dwLowDateTime);
}

std::int64_t volumeTimeUnit(const std::string& path) {
  wchar_t root[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (!GetVolumePathNameW(toWide(path).c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) ||
      std::wcsncmp(name, L"FAT", 3) == 0) {
    return 2 * kStampPerSecond;  // FAT, FAT32
  }
  // NTFS keeps 100 ns, stamped from the system's timer (a tick of 15.6 ms).
  return std::wcscmp(name, L"exFAT") == 0 ? kStampPerSecond / 100 : 0;
}

}  // namespace frame
