#include "ostrel/scr_changes.h"

#include <algorithm>

#include "ostrel/scr_file.h"

namespace ostrel {
namespace {

// The shape of the SCR file of `bytes`, named `name`.
ScrShape shapeOf(frame::ByteWindow& bytes, const std::string& name) {
  auto front = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), 12));
  return scrShape(bytes.bytes(0, front), bytes.size(), name);
}

// Entry `i` of view `view` of an SCR file of shape `shape`.
frame::ChangeList::RecordAt entries(frame::ByteWindow& bytes, const ScrShape& shape, int view) {
  std::uint64_t first = view == 1 ? 0 : shape.n1;
  // The window is held by reference, so it must outlive the returned function. With two views and
  // an n1 of 3, index 1 of view 2 is at 12 + 16 * (3 + 1) = 76.
  return [&bytes, first, header = shape.headerBytes](std::uint64_t i) {
    return bytes.bytes(header + 16 * (first + i), 16);
  };
}

std::string entriesUnit(std::uint64_t n) { return n == 1 ? " entry" : " entries"; }

}  // namespace

frame::ChangeList scrChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                             const std::string& name) {
  ScrShape old = shapeOf(before, name);
  ScrShape now = shapeOf(after, "");
  frame::ChangeList changes(frame::sameBytes(before, after));
  if (changes.same()) return changes;
  changes.count("view count", old.viewCount, now.viewCount);
  changes.count("view 1", static_cast<std::uint32_t>(old.n1), static_cast<std::uint32_t>(now.n1),
                entriesUnit(now.n1));
  if (old.twoViews && now.twoViews) {
    changes.count("view 2", static_cast<std::uint32_t>(old.n2), static_cast<std::uint32_t>(now.n2),
                  entriesUnit(now.n2));
  } else if (old.twoViews != now.twoViews) {
    // The view itself comes or goes with the view count: its entries did
    // not change in number, the file gained or lost the list.
    std::uint64_t n = old.twoViews ? old.n2 : now.n2;
    changes.change(std::string("view 2: ") + (old.twoViews ? "removed (" : "added (") +
                   std::to_string(n) + entriesUnit(n) + ")");
  }
  for (int view = 1; view <= 2; ++view) {
    // A view that comes or goes was said whole above: its entries one by
    // one would only say it again.
    if (view == 2 && old.twoViews != now.twoViews) continue;
    changes.records(
        [view](std::uint64_t i) {
          return "view " + std::to_string(view) + ", entry " + std::to_string(i);
        },
        4, view == 1 ? old.n1 : old.n2, entries(before, old, view), view == 1 ? now.n1 : now.n2,
        entries(after, now, view));
  }
  return changes;
}

frame::ChangeList scrChanges(std::string_view before, std::string_view after,
                             const std::string& name) {
  frame::ByteWindow a(before), b(after);
  return scrChanges(a, b, name);
}

}  // namespace ostrel
