#include "frame/file_names.h"

#include <algorithm>
#include <vector>

#include "frame/diagnostic.h"
#include "frame/os_file.h"

namespace frame {

std::string folderOf(const std::string& path) {
#ifdef _WIN32
  std::size_t cut = path.find_last_of("/\\:");
#else
  std::size_t cut = path.find_last_of('/');
#endif
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string nameOf(const std::string& path) { return path.substr(folderOf(path).size()); }

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

FoundName findNoCase(const std::string& path) {
  // The folder's own listing decides, so that the name found is the one on
  // disk also where the file system itself ignores letter case (Windows).
  std::string folder = folderOf(path);
  std::string name = nameOf(path);
  std::vector<std::string> matches;
  if (!name.empty()) {
    for (const std::string& entry : listFolder(folder)) {
      if (entry == name) return {FoundName::Kind::kExact, path};
      if (equalNoCase(entry, name)) matches.push_back(entry);
    }
  }
  if (matches.size() == 1) return {FoundName::Kind::kOtherCase, folder + matches[0]};
  if (matches.size() > 1) {
    std::sort(matches.begin(), matches.end());
    std::string list;
    for (const std::string& m : matches) list += (list.empty() ? "'" : ", '") + folder + m + "'";
    throw Failure(
        path, "several files match this name in other letter case (" + list + "); keep only one");
  }
  // Not listed (an unreadable folder, a name the listing spells otherwise):
  // the file system has the last word.
  if (pathKind(path) != PathKind::kMissing) return {FoundName::Kind::kExact, path};
  return {FoundName::Kind::kMissing, path};
}

}  // namespace frame
