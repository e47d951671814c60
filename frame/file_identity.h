// Whether two names lead to one file: the same name in other letter case,
// a symbolic link to it, or another hard link of it. Strings cannot tell;
// the file system's identity of the file can (device and inode on POSIX,
// volume serial number and file index on Windows).
#ifndef FRAME_FILE_IDENTITY_H_
#define FRAME_FILE_IDENTITY_H_

#include <string>

namespace frame {

// True when `a` and `b` both exist and are the same file, their links
// followed. False when either does not exist or cannot be looked at.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace frame

#endif  // FRAME_FILE_IDENTITY_H_
