/*
 * A single stat() call, which follows links, gives both halves of the identity; an empty path or a
 * failed look gives nullopt.
 */
#include <sys/stat.h>

#include "frame/files/file_identity.h"

namespace frame {

std::optional<FileId> identityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace frame
