// The parts of a path, as text alone: nothing here looks at a disk. A path
// is UTF-8; its separators are '/' everywhere, and on Windows also '\\' and
// the ':' of a drive.
#ifndef FRAME_FILES_PATH_PARTS_H_
#define FRAME_FILES_PATH_PARTS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace frame {

// The folder part of a path, up to and including its last separator; ""
// when there is none.
std::string folderOf(const std::string& path);

// The rest of the path behind folderOf().
std::string nameOf(const std::string& path);

// The path of `name` in `folder`: with the system's separator ('\\' on
// Windows, where a '/' would stand beside the '\\' of the folder, and '/'
// elsewhere) between them when `folder` ends in no separator.
std::string inFolder(const std::string& folder, const std::string& name);

// True when `c` separates the names of a path here.
bool isSeparator(char c);

// The length of one name of a path (no separator in it) as the file
// system counts it against its limit: bytes on POSIX, UTF-16 units on
// Windows (one for each character of UTF-8, two from U+10000 on).
std::size_t lengthOfName(std::string_view name);

// The separator the system itself writes: '\\' on Windows, '/' elsewhere.
char systemSeparator();

// True when `s` ends in `end` (a name part in the extension it is matched
// with).
bool endsWith(std::string_view s, std::string_view end);

}  // namespace frame

#endif  // FRAME_FILES_PATH_PARTS_H_
