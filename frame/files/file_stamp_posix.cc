/*
 * One stat() call fills the stamp; anything but a regular file keeps the default one, so all such
 * paths compare equal.
 */
#include <sys/stat.h>

#include "frame/files/file_stamp.h"

namespace frame {

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  FileStamp stamp;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // In nanoseconds: 2 s and 5 ns give 2000000005.
  stamp.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.file = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

}  // namespace frame
