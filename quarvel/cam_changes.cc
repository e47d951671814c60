#include "quarvel/cam_changes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "frame/diagnostic.h"
#include "frame/little_endian.h"
#include "quarvel/cam_file.h"

namespace quarvel {
namespace {

std::vector<frame::Record> cameras(std::string_view block) {
  std::uint32_t count = frame::getFixed32(block.data());
  std::vector<frame::Record> list;
  for (std::uint64_t camera = 0; camera < count; ++camera) {
    frame::Record record;
    for (std::uint64_t f = 0; f < 9; ++f) {
      std::uint64_t at = 4 + kRecordBytes * camera + 4 * f;
      record.push_back(static_cast<std::int32_t>(frame::getFixed32(block.data() + at)));
    }
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace

namespace {

void listCameras(frame::ChangeList& changes, std::string_view before, std::string_view after) {
  if (before == after) return;
  changes.count("cameras", frame::getFixed32(before.data()), frame::getFixed32(after.data()));
  changes.records([](std::size_t i) { return "camera " + std::to_string(i); }, cameras(before),
                  cameras(after));
}

std::string bytesText(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

frame::ChangeList camChanges(std::string_view before, std::string_view after, std::uint64_t tail) {
  frame::ChangeList changes(before, after);
  listCameras(changes, before, after);
  changes.note("its tail of " + bytesText(tail) + " is kept as it was");
  return changes;
}

frame::ChangeList camFileChanges(std::string_view before, std::string_view after,
                                 std::uint64_t beforeTail, std::uint64_t afterTail, bool sameTail) {
  frame::ChangeList changes(before, after, sameTail);
  listCameras(changes, before, after);
  if (beforeTail <= UINT32_MAX && afterTail <= UINT32_MAX) {
    changes.count("its tail", static_cast<std::uint32_t>(beforeTail),
                  static_cast<std::uint32_t>(afterTail), " bytes");
  } else if (beforeTail != afterTail) {
    changes.note("its tail: " + std::to_string(beforeTail) + " -> " + bytesText(afterTail));
  }
  if (sameTail) {
    changes.note("its tail of " + bytesText(afterTail) + " is the same");
  } else if (beforeTail == afterTail) {
    changes.note("its tail of " + bytesText(afterTail) + " changes");
  }
  return changes;
}

}  // namespace quarvel
