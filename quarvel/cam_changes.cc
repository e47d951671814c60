#include "quarvel/cam_changes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "quarvel/cam_file.h"

namespace quarvel {
namespace {

// Camera `i` (from 0) of the camera block `block`.
frame::ChangeList::RecordAt cameras(frame::ByteWindow& block) {
  // The lambda holds a reference, so `block` must outlive it. Place 2 starts at byte 4 + 36 * 2 =
  // 76.
  return [&block](std::uint64_t i) { return block.bytes(4 + kRecordBytes * i, kRecordBytes); };
}

void listCameras(frame::ChangeList& changes, frame::ByteWindow& before, frame::ByteWindow& after,
                 bool sameBlocks) {
  if (sameBlocks) return;
  std::uint32_t was = before.fixed32(0), is = after.fixed32(0);
  changes.count("cameras", was, is);
  changes.records([](std::uint64_t i) { return "camera " + std::to_string(i); }, 9, was,
                  cameras(before), is, cameras(after));
}

std::string bytesText(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

frame::ChangeList camChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                             std::uint64_t tail) {
  bool same = frame::sameBytes(before, after);
  frame::ChangeList changes(same);
  listCameras(changes, before, after, same);
  changes.note("its tail of " + bytesText(tail) + " is kept as it was");
  return changes;
}

frame::ChangeList camChanges(std::string_view before, std::string_view after, std::uint64_t tail) {
  frame::ByteWindow a(before), b(after);
  return camChanges(a, b, tail);
}

frame::ChangeList camFileChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                                 std::uint64_t beforeTail, std::uint64_t afterTail, bool sameTail) {
  bool sameBlocks = frame::sameBytes(before, after);
  frame::ChangeList changes(sameBlocks && sameTail);
  listCameras(changes, before, after, sameBlocks);
  // The sizes are cast to 32 bits for count(): a tail of 2^32 + 5 bytes would become 5, so longer
  // ones go into a note.
  if (beforeTail <= UINT32_MAX && afterTail <= UINT32_MAX) {
    changes.count("its tail", static_cast<std::uint32_t>(beforeTail),
                  static_cast<std::uint32_t>(afterTail), " bytes");
  } else if (beforeTail != afterTail) {
    changes.note("its tail: " + std::to_string(beforeTail) + " -> " + bytesText(afterTail));
  }
  // Tails of different lengths get neither note, as their sizes were dealt with above.
  if (sameTail) {
    changes.note("its tail of " + bytesText(afterTail) + " is the same");
  } else if (beforeTail == afterTail) {
    changes.note("its tail of " + bytesText(afterTail) + " changes");
  }
  return changes;
}

}  // namespace quarvel
