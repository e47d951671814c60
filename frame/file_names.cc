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
  if (pathKind(path) != PathKind::kMissing) return {FoundName::Kind::kExact, path};
  std::string folder = folderOf(path);
  std::string name = nameOf(path);
  std::vector<std::string> matches;
  if (!name.empty()) {
    for (const std::string& entry : listFolder(folder)) {
      if (equalNoCase(entry, name)) matches.push_back(entry);
    }
  }
  if (matches.empty()) return {FoundName::Kind::kMissing, path};
  if (matches.size() > 1) {
    std::sort(matches.begin(), matches.end());
    std::string list;
    for (const std::string& m : matches) list += (list.empty() ? "'" : ", '") + folder + m + "'";
    throw Failure(
        path, "several files match this name in other letter case (" + list + "); keep only one");
  }
  return {FoundName::Kind::kOtherCase, folder + matches[0]};
}

}  // namespace frame
