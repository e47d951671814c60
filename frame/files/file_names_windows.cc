#include <windows.h>

#include <string>

#include "frame/base/windows_text.h"
#include "frame/files/file_names.h"
#include "frame/files/path_parts.h"

namespace frame {

// NTFS and FAT find a name in any letter case, as DOS did.
bool foldersFoundInAnyCase() { return true; }

// Windows makes the full path itself, as text alone: the current folder
// of the drive put in front, "." and ".." names taken out, every '/' a '\'.
std::string fullFolderOf(const std::string& path) {
  std::string folder = folderOf(path);
  if (folder.empty()) folder = ".";
  std::wstring wide = toWide(folder);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return folder;
  std::wstring full(size, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return folder;
  full.resize(got);
  std::string shown = fromWide(full);
  if (!shown.empty() && shown.back() != '\\' && shown.back() != '/') shown += '\\';
  return shown;
}

}  // namespace frame
