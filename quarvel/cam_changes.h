// What a rewrite of a CAM file changes in its camera block, in the terms of
// the info file: "cameras: 3 -> 4", "camera 3, field 5: 0 -> 150". The tail
// is kept byte for byte, and the list says so.
#ifndef QUARVEL_CAM_CHANGES_H_
#define QUARVEL_CAM_CHANGES_H_

#include <cstdint>
#include <string_view>

#include "frame/binary/byte_window.h"
#include "frame/binary/change_list.h"

namespace quarvel {

// The changes from the camera block `before` (count and records, as the old
// CAM file holds them) to the block `after`, in a CAM file whose tail of
// `tail` bytes is kept. Both blocks are whole: 4 + 36 * their count bytes,
// read a window at a time.
frame::ChangeList camChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                             std::uint64_t tail);
// The same, over blocks in memory.
frame::ChangeList camChanges(std::string_view before, std::string_view after, std::uint64_t tail);

// The changes from one whole CAM file to another, as going back to a backup
// makes them: the camera blocks `before` and `after` as camChanges() lists
// them, and their tails, of `beforeTail` and `afterTail` bytes, which hold
// the same bytes when `sameTail`.
frame::ChangeList camFileChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                                 std::uint64_t beforeTail, std::uint64_t afterTail, bool sameTail);

}  // namespace quarvel

#endif  // QUARVEL_CAM_CHANGES_H_
