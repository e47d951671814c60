// What a save changes about a file, without reading it: whether it is
// there, its length, the time it was last written and which file it is.
// An editor that saves in place (Notepad) changes the length or the time;
// one that writes a new file and renames it over the old one changes which
// file it is, even when the length and the time come out the same.
#ifndef FRAME_FILES_FILE_STAMP_H_
#define FRAME_FILES_FILE_STAMP_H_

#include <cstdint>
#include <string>

namespace frame {

struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t written = 0;  // the last write, in the system's finest unit
  std::uint64_t volume = 0;  // with `file`, the file's identity: device and
  std::uint64_t file = 0;    // inode on POSIX, volume and file index on Windows

  bool operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && written == o.written && volume == o.volume &&
           file == o.file;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of `path`, its links followed. A file that cannot be looked at
// (it is not there, its folder is gone) does not exist.
FileStamp stampOf(const std::string& path);

}  // namespace frame

#endif  // FRAME_FILES_FILE_STAMP_H_
