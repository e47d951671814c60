// The SCR file (track.scr): the camera views of a track, in binary.
//
// Every field is a 32-bit little-endian integer; no gaps, no trailer.
//
//   offset                 length     holds
//   0                      4          view count, as read
//   4                      4          N1, entry count of view 1
//   8                      4          N2, entry count of view 2 (two views only)
//   8 or 12                16 * N1    view 1's entries, in the order read
//   behind them            16 * N2    view 2's entries (two views only)
//
// An entry is its fields 1 to 4, four bytes each. The file is 8 + 16 * N1
// bytes long with one view, 12 + 16 * (N1 + N2) with two.
#ifndef OSTREL_SCR_FILE_H_
#define OSTREL_SCR_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "ostrel/scr_info.h"

namespace ostrel {

// The bytes of the SCR file for `info`.
std::string encodeScr(const ScrInfo& info);

// The counts of an SCR file and the length they make.
struct ScrShape {
  std::uint32_t viewCount = 0;
  std::uint64_t n1 = 0, n2 = 0;
  bool twoViews = false;
  std::uint64_t headerBytes = 8;
  std::uint64_t size() const { return headerBytes + 16 * (n1 + n2); }
};

// The shape of the SCR file `name`, `size` bytes long, whose first bytes are
// `front` (12 of them, or all the file has when it is shorter). Throws
// frame::Failure naming `name` when the file is not as long as its counts
// say: it is no SCR file, or a damaged one.
ScrShape scrShape(std::string_view front, std::uint64_t size, const std::string& name);

}  // namespace ostrel

#endif  // OSTREL_SCR_FILE_H_
