#include "frame/files/path_parts.h"

namespace frame {

std::string folderOf(const std::string& path) {
  std::size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  return path.substr(0, cut);
}

std::string nameOf(const std::string& path) { return path.substr(folderOf(path).size()); }

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || isSeparator(folder.back())) return folder + name;
  return folder + systemSeparator() + name;
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace frame
