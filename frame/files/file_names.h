// File names as DOS sees them: folder and name parts, letter case folded
// for the letters A to Z only, and look-up without regard to letter case.
//
// The tracks these programs serve come from DOS, where TRACK7.SCR and
// track7.scr are the same file. On a case-sensitive file system such a file
// is still found: findNoCase() prefers the exact name and otherwise takes the
// one entry of the folder that differs from it in letter case alone.
#ifndef FRAME_FILES_FILE_NAMES_H_
#define FRAME_FILES_FILE_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

#include "frame/base/diagnostic.h"
#include "frame/files/folder_listings.h"

namespace frame {

// The folder part of a path, up to and including its last separator ('/',
// and on Windows also '\\' and a drive's ':'); "" when there is none.
std::string folderOf(const std::string& path);

// The rest of the path behind folderOf().
std::string nameOf(const std::string& path);

// The path of `name` in `folder`: with the system's separator ('\\' on
// Windows, where a '/' would stand beside the '\\' of the folder, and '/'
// elsewhere) between them when `folder` ends in no separator.
std::string inFolder(const std::string& folder, const std::string& name);

// `s` with every byte 'A' to 'Z' turned into lower case; all other bytes,
// including those of non-ASCII letters, unchanged.
std::string lowerAscii(std::string_view s);

// True when `s` ends in `end` (a name part in the extension it is matched
// with).
bool endsWith(std::string_view s, std::string_view end);

// True when `a` and `b` are equal after lowerAscii().
bool equalNoCase(std::string_view a, std::string_view b);

// Finds an existing entry (file or folder) for `path`, as DOS would:
// - every folder of the path is the one of that name, or else the one
//   folder of its parent that differs from it in letter case alone (on
//   POSIX; Windows' file system does that itself);
// - in the folder found, the name itself when the folder lists it;
// - otherwise the one entry whose name equals the name part of `path`
//   without regard to letter case;
// - otherwise `path` if the file system finds it all the same (a folder that
//   cannot be listed: `warnings` gets a warning saying that no other letter
//   case was looked for);
// - otherwise nothing (kind kMissing, `path` unchanged), also, with no
//   warning, when a folder of the path does not exist.
// When several entries match and none exactly, it cannot tell which is
// meant: it throws Failure naming them. A path too long for the system is a
// Failure too, not a missing file, and so is a path not found that holds a
// name longer than 255 characters, which most file systems do not take
// (Windows says that such a name is not found). With `listings`, each folder
// is listed as the step they belong to first listed it (folder_listings.h).
struct FoundName {
  enum class Kind { kExact, kOtherCase, kMissing } kind;
  std::string path;
};
FoundName findNoCase(const std::string& path, Warnings& warnings,
                     FolderListings* listings = nullptr);

// The folder of `path` as a full path, with its separator at the end
// ("/home/me/Tracks/", "C:\\Games\\Tracks\\"): where a name was looked for.
std::string fullFolderOf(const std::string& path);

// Where a new file `path` would be made: its folders found as findNoCase()
// finds them, its name part as given ("tracks/t.scr" gives "Tracks/t.scr"
// when the folder on disk is "Tracks"). nullopt when a folder does not
// exist.
std::optional<std::string> placeNew(const std::string& path, Warnings& warnings,
                                    FolderListings* listings = nullptr);

}  // namespace frame

#endif  // FRAME_FILES_FILE_NAMES_H_
