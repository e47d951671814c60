#include "quarvel/cam_changes.h"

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

frame::ChangeList camChanges(std::string_view before, std::string_view after, std::uint64_t tail) {
  frame::ChangeList changes(before, after);
  if (!changes.same()) {
    changes.count("cameras", frame::getFixed32(before.data()), frame::getFixed32(after.data()));
    changes.records([](std::size_t i) { return "camera " + std::to_string(i); }, cameras(before),
                    cameras(after));
  }
  changes.note("its tail of " + std::to_string(tail) + (tail == 1 ? " byte" : " bytes") +
               " is kept as it was");
  return changes;
}

}  // namespace quarvel
