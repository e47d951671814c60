// Who a file is, as the file system tells it: device and inode on POSIX,
// volume serial number and file index on Windows. Names cannot tell two
// files apart (letter case, links, hard links); identities can, and a
// replace checks one just before it acts, so that it replaces the file a
// run planned to replace and not whatever another program put there since.
#ifndef FRAME_FILES_FILE_IDENTITY_H_
#define FRAME_FILES_FILE_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace frame {

struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId& o) const { return device == o.device && index == o.index; }
  bool operator!=(const FileId& o) const { return !(*this == o); }
};

// The identity of the file `path` leads to, its links followed; nullopt when
// it does not exist or cannot be looked at.
std::optional<FileId> identityOf(const std::string& path);

// True when `a` and `b` both exist and are the same file, their links
// followed. False when either does not exist or cannot be looked at.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace frame

#endif  // FRAME_FILES_FILE_IDENTITY_H_
