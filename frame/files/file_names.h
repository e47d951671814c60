// File names as DOS sees them: look-up without regard to letter case, for
// the letters A to Z only (ascii.h), in folders listed for it.
//
// The tracks these programs serve come from DOS, where TRACK7.SCR and
// track7.scr are the same file. On a case-sensitive file system such a file
// is still found: findNoCase() prefers the exact name and otherwise takes the
// one entry of the folder that differs from it in letter case alone.
#ifndef FRAME_FILES_FILE_NAMES_H_
#define FRAME_FILES_FILE_NAMES_H_

#include <optional>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/files/folder_listings.h"
#include "frame/files/path_parts.h"

namespace frame {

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

// True where the file system itself finds a folder named in other letter
// case (Windows), so that the look-up need not list its parent.
bool foldersFoundInAnyCase();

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
