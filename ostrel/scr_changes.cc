#include "ostrel/scr_changes.h"

#include "frame/little_endian.h"
#include "ostrel/scr_file.h"

namespace ostrel {
namespace {

// The entries of both views of an SCR file of shape `shape`.
std::vector<frame::Record> entries(std::string_view bytes, const ScrShape& shape, int view) {
  std::uint64_t first = view == 1 ? 0 : shape.n1;
  std::uint64_t count = view == 1 ? shape.n1 : shape.n2;
  std::vector<frame::Record> list;
  for (std::uint64_t i = 0; i < count; ++i) {
    frame::Record record;
    for (std::uint64_t f = 0; f < 4; ++f) {
      std::uint64_t at = shape.headerBytes + 16 * (first + i) + 4 * f;
      record.push_back(static_cast<std::int32_t>(frame::getFixed32(bytes.data() + at)));
    }
    list.push_back(std::move(record));
  }
  return list;
}

std::string entriesUnit(std::uint64_t n) { return n == 1 ? " entry" : " entries"; }

}  // namespace

frame::ChangeList scrChanges(std::string_view before, std::string_view after,
                             const std::string& name) {
  ScrShape old = scrShape(before.substr(0, 12), before.size(), name);
  ScrShape now = scrShape(after.substr(0, 12), after.size(), "");
  frame::ChangeList changes(before, after);
  if (changes.same()) return changes;
  changes.count("view count", old.viewCount, now.viewCount);
  changes.count("view 1", static_cast<std::uint32_t>(old.n1), static_cast<std::uint32_t>(now.n1),
                entriesUnit(now.n1));
  if (old.twoViews || now.twoViews) {
    changes.count("view 2", static_cast<std::uint32_t>(old.n2), static_cast<std::uint32_t>(now.n2),
                  entriesUnit(now.n2));
  }
  for (int view = 1; view <= 2; ++view) {
    changes.records(
        [view](std::size_t i) {
          return "view " + std::to_string(view) + ", entry " + std::to_string(i);
        },
        entries(before, old, view), entries(after, now, view));
  }
  return changes;
}

}  // namespace ostrel
