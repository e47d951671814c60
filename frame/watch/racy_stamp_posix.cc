/*
 * Supplies the clock and the volume's time unit on Linux, both in nanoseconds, the unit taken from
 * the file system type that statfs reports.
 */
#include <sys/statfs.h>
#include <time.h>

#include "frame/watch/racy_stamp.h"

namespace frame {

const std::int64_t kStampPerSecond = 1000000000;  // nanoseconds, as st_mtim

std::int64_t stampNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kStampPerSecond + now.tv_nsec;
}

std::int64_t volumeTimeUnit(const std::string& path) {
  constexpr long kMsdosMagic = 0x4d44;  // the kernel's FAT (msdos, vfat)
  constexpr long kExfatMagic = 0x2011BAB0;
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0 || fs.f_type == kMsdosMagic) return 2 * kStampPerSecond;
  // For exFAT, 1000000000 / 100 is 10000000 ns, or 10 ms.
  return fs.f_type == kExfatMagic ? kStampPerSecond / 100 : 0;
}

}  // namespace frame
