// Sharing blocks between files where the system offers no way to: every
// range is copied (see clone_range.h).
#include <cerrno>

#include "frame/files/clone_range.h"

namespace frame {
namespace os {

std::uint64_t shareBlockSize(int) { return 0; }

int shareRange(int, std::uint64_t, int, std::uint64_t, std::uint64_t) { return EOPNOTSUPP; }

}  // namespace os
}  // namespace frame
