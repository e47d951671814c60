// The SCR info file (track.sc_): the camera views of a track, as text.
//
// Lines are told apart by position; only the header is found by keyword.
// Columns count from 0 at the first character of the line.
//
//   line                         holds                            column
//   (any lines before)           skipped
//   header: has "NUMBER OF CAMERA VIEWS"   view count             24
//   header + 1                   entry count of view 1 (N1)       24
//   header + 2, two views only   entry count of view 2 (N2)       24
//   next line                    skipped
//   per entry, N1 then N2 times: 2 lines skipped,
//                                4 lines with fields 1 to 4        33
//                                1 line skipped
//
// The file has two views when the view count, as an unsigned 32-bit number,
// is 2 or more, and one view otherwise; more than two views are never read.
// Counts are compared as unsigned 32-bit numbers; every value is kept exactly
// as read. Lines behind the last entry are not read.
//
// Errors (Failure naming the line): more than kViewTableSize entries in all;
// the file ending before a count or a field of an entry. Warnings: no header
// line (the file holds no views), a view count above 2, a count that the
// entry blocks disagree with (not when a count line was itself read wrongly,
// or the lines were read one off: those warnings say why), and the
// value-line and shift warnings of LayoutReader.
#ifndef OSTREL_SCR_INFO_H_
#define OSTREL_SCR_INFO_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/base/diagnostic.h"
#include "frame/text/line_reader.h"

namespace ostrel {

inline constexpr char kHeaderKeyword[] = "NUMBER OF CAMERA VIEWS";
inline constexpr std::size_t kCountColumn = 24;
inline constexpr std::size_t kFieldColumn = 33;
inline constexpr std::size_t kViewTableSize = 50;

struct ViewEntry {
  std::array<std::int32_t, 4> field{};
};

// The entries of both views: view 1 at places 0 to N1 - 1, view 2 behind it.
using ViewTable = std::array<ViewEntry, kViewTableSize>;

struct ScrInfo {
  std::int32_t viewCount = 0;
  std::array<std::int32_t, 2> entryCount{};  // N2 is 0 unless twoViews()
  ViewTable table{};

  bool twoViews() const { return static_cast<std::uint32_t>(viewCount) >= 2; }
  // N1 + N2; never more than kViewTableSize after readScrInfo().
  std::size_t entries() const {
    return static_cast<std::uint32_t>(entryCount[0]) + static_cast<std::uint32_t>(entryCount[1]);
  }
};

// Reads the whole layout from `reader`. Throws frame::Failure on an error.
ScrInfo readScrInfo(frame::LineReader& reader, frame::Warnings& warnings);

}  // namespace ostrel

#endif  // OSTREL_SCR_INFO_H_
