#include "frame/files/file_names.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "frame/base/ascii.h"
#include "frame/base/diagnostic.h"
#include "frame/base/lower_case.h"
#include "frame/files/os_file.h"

namespace frame {

namespace {

// The longest name a file system takes, on most: 255 bytes on POSIX, 255
// UTF-16 characters on Windows.
constexpr std::size_t kLongestName = 255;

// The length of the longest name (folder or file) in `path`, as the file
// system counts it.
std::size_t longestName(const std::string& path) {
  std::size_t longest = 0, begin = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    longest = std::max(longest, lengthOfName(std::string_view(path).substr(begin, i - begin)));
    begin = i + 1;
  }
  return longest;
}

// The system refuses a path as too long (ENAMETOOLONG) for one of two
// reasons: the whole path is longer than it takes, or one name in it is
// longer than a file system takes. Windows says neither: a name too long
// is not found there, and so a path in which no file can exist is said to
// be too long when it is not found.
[[noreturn]] void tooLong(const std::string& path) {
  std::size_t longest = longestName(path);
  if (longest > kLongestName) {
    throw Failure(path, "a name in this path is too long for the system (" +
                            std::to_string(longest) + " characters; most file systems take " +
                            std::to_string(kLongestName) + " at most)");
  }
  throw Failure(path, "this path is too long for the system (" + std::to_string(path.size()) +
                          " characters)");
}

// The entries of `folder` that equal `name` in letter case alone, and
// whether `name` itself is among them. A folder that does not exist holds
// none, and a folder that cannot be listed gives a warning and none.
struct Listed {
  bool exact = false;
  std::vector<std::string> others;
};
Listed listMatches(const std::string& folder, const std::string& name, Warnings& warnings,
                   FolderListings* listings) {
  Listed listed;
  FolderListing own;
  if (listings == nullptr) own.names = listFolder(folder, &own.error);
  const FolderListing& listing = listings != nullptr ? listings->of(folder) : own;
  const std::optional<std::vector<std::string>>& entries = listing.names;
  const int error = listing.error;
  if (!entries) {
    // No such folder (Windows, where the folders of a path are not looked
    // up one by one): the name is simply not there, in any letter case.
    if (error == ENOENT || error == ENOTDIR) return listed;
    warnings.add(folder.empty() ? "." : folder, 0,
                 "this folder cannot be listed (" + systemReason(error) +
                     "), so files named in other letter case were not looked for");
    return listed;
  }
  for (const std::string& entry : *entries) {
    if (entry == name) listed.exact = true;
    if (entry != name && equalNameNoCase(entry, name)) listed.others.push_back(entry);
  }
  std::sort(listed.others.begin(), listed.others.end());
  return listed;
}

[[noreturn]] void several(const std::string& path, const std::string& folder,
                          const std::vector<std::string>& matches) {
  std::string list;
  for (const std::string& m : matches) {
    list += list.empty() ? "'" : ", '";
    list += folder;
    list += m;
    list += '\'';
  }
  throw Failure(path,
                "several files match this name in other letter case (" + list + "); keep only one");
}

// The folder part of `path` as it is on disk: each folder in it the one of
// that name, or else the one folder of its parent that differs in letter
// case alone (POSIX; where the file system finds folders in any letter
// case, Windows, the folder part as given). nullopt when a folder does not
// exist.
std::optional<std::string> findFolders(const std::string& path, Warnings& warnings,
                                       FolderListings* listings) {
  std::string folder = folderOf(path);
  if (foldersFoundInAnyCase()) return folder;
  std::string found = folder.rfind('/', 0) == 0 ? "/" : "";
  std::size_t begin = found.size();
  while (begin < folder.size()) {
    std::size_t end = folder.find('/', begin);
    std::string part = folder.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == "." || part == "..") {
      found += part + "/";
      continue;
    }
    int error = 0;
    if (pathKind(found + part, &error) == PathKind::kDirectory) {
      found += part + "/";
      continue;
    }
    if (error == ENAMETOOLONG) tooLong(path);
    Listed listed = listMatches(found, part, warnings, listings);
    if (listed.others.size() > 1) several(path, found, listed.others);
    if (listed.others.empty()) return std::nullopt;
    found += listed.others[0] + "/";
  }
  return found;
}

}  // namespace

FoundName findNoCase(const std::string& path, Warnings& warnings, FolderListings* listings) {
  std::optional<std::string> folder = findFolders(path, warnings, listings);
  if (!folder) return {FoundName::Kind::kMissing, path};
  bool moved = *folder != folderOf(path);
  std::string name = nameOf(path);
  // The folder's own listing decides, so that the name found is the one on
  // disk also where the file system itself ignores letter case (Windows),
  // and the exact name wins over its variants.
  if (!name.empty()) {
    Listed listed = listMatches(*folder, name, warnings, listings);
    if (listed.exact) {
      return {moved ? FoundName::Kind::kOtherCase : FoundName::Kind::kExact, *folder + name};
    }
    if (listed.others.size() == 1) return {FoundName::Kind::kOtherCase, *folder + listed.others[0]};
    if (listed.others.size() > 1) several(path, *folder, listed.others);
  }
  // Not listed (an unlistable folder, a name the listing spells otherwise):
  // the file system has the last word.
  int error = 0;
  if (pathKind(*folder + name, &error) != PathKind::kMissing) {
    return {moved ? FoundName::Kind::kOtherCase : FoundName::Kind::kExact, *folder + name};
  }
  if (error == ENAMETOOLONG || longestName(path) > kLongestName) tooLong(path);
  return {FoundName::Kind::kMissing, path};
}

std::optional<std::string> placeNew(const std::string& path, Warnings& warnings,
                                    FolderListings* listings) {
  std::optional<std::string> folder = findFolders(path, warnings, listings);
  if (!folder) return std::nullopt;
  return *folder + nameOf(path);
}

}  // namespace frame
