// Sharing blocks between files on Linux: see clone_range.h.
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <cerrno>
#include <initializer_list>

#include "frame/files/clone_range.h"
#include "frame/files/fault_injection.h"

namespace frame {
namespace os {

std::uint64_t shareBlockSize(int fd) {
  struct statfs st {};
  if (::fstatfs(fd, &st) != 0) return 0;
  // File systems that never share blocks: splitting a copy there for a
  // share that is refused only costs, as the kernel copies a range that
  // starts on a block boundary more slowly than one that does not.
  constexpr long kExt = 0xEF53, kTmpfs = 0x01021994, kFat = 0x4d44, kExfat = 0x2011BAB0;
  for (long never : {kExt, kTmpfs, kFat, kExfat}) {
    if (static_cast<long>(st.f_type) == never) return 0;
  }
  auto block = static_cast<std::uint64_t>(st.f_bsize);
  // A power of two of a sensible size, or nothing is shared.
  if (block < 512 || block > (1u << 20) || (block & (block - 1)) != 0) return 0;
  return block;
}

int shareRange(int from, std::uint64_t offset, int to, std::uint64_t at, std::uint64_t length) {
  file_clone_range range{};
  range.src_fd = sharesRefused() ? -1 : from;  // a test's refusal is the kernel's own
  range.src_offset = offset;
  range.src_length = length;
  range.dest_offset = at;
  return ::ioctl(to, FICLONERANGE, &range) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace os
}  // namespace frame
