#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/files/file_names.h"
#include "frame/files/path_parts.h"

namespace frame {

// POSIX file systems tell letter case apart: the look-up finds each folder.
bool foldersFoundInAnyCase() { return false; }

// The folder is joined to the current one and made plain as text alone,
// with no look at the disk: "." names are dropped, a ".." takes the name
// before it away, and separators in a row are one. A link is not followed,
// so that the folder shown is the one the user named.
std::string fullFolderOf(const std::string& path) {
  std::string folder = folderOf(path);
  std::string full;
  if (folder.empty() || folder[0] != '/') {
    char current[PATH_MAX];
    if (::getcwd(current, sizeof current) == nullptr) return folder.empty() ? "." : folder;
    full = std::string(current) + "/";
  }
  full += folder;
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != '/') {
      name += full[i];
      continue;
    }
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  }
  std::string shown = "/";
  for (const std::string& n : names) shown += n + "/";
  return shown;
}

}  // namespace frame
