/*
 * Repeats the given write call until the bytes run out.
 */
#include "frame/console/descriptor_write.h"

#include <cerrno>

namespace frame {

bool writeAll(int fd, std::string_view bytes, const WriteCall& call) {
  while (!bytes.empty()) {
    long n = call(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero ends the loop too: retrying without progress might never finish.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace frame
