#include "frame/file_identity.h"

#ifdef _WIN32
#include <windows.h>

#include "frame/windows_text.h"
#else
#include <sys/stat.h>
#endif

namespace frame {
namespace {

#ifdef _WIN32
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
};

// Opened for no access at all, shared with everyone: it only asks who the
// file is, and a file the game holds open is looked at all the same.
bool identityOf(const std::string& path, Identity& id) {
  HANDLE handle =
      CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}
#endif

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
#ifdef _WIN32
  Identity x, y;
  return identityOf(a, x) && identityOf(b, y) && x.volume == y.volume && x.high == y.high &&
         x.low == y.low;
#else
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
#endif
}

}  // namespace frame
