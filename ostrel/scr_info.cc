#include "ostrel/scr_info.h"

#include <string>

#include "frame/layout_reader.h"

namespace ostrel {
namespace {

[[noreturn]] void tooMany(const frame::LayoutReader& layout, long line, const std::string& what) {
  throw frame::Failure(
      layout.file(), line,
      what + ", more than the " + std::to_string(kViewTableSize) + " view entries the table holds");
}

}  // namespace

ScrInfo readScrInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  ScrInfo info;

  frame::Line header;
  if (!reader.findLine(kHeaderKeyword, header)) {
    warnings.add(reader.name(), 0,
                 std::string("no \"") + kHeaderKeyword + "\" line; the file holds no views");
    return info;
  }

  info.viewCount = layout.valueOf(header, kCountColumn, "the view count").value;
  if (static_cast<std::uint32_t>(info.viewCount) > 2) {
    warnings.add(reader.name(), header.number,
                 "view count " + frame::countText(info.viewCount) +
                     " is more than 2; only two views are written");
  }

  frame::Field n1 = layout.value(kCountColumn, "the entry count of view 1");
  std::uint64_t first = static_cast<std::uint32_t>(n1.value);
  if (first > kViewTableSize) tooMany(layout, n1.line, "view 1 has " + frame::countText(n1.value));
  info.entryCount[0] = n1.value;

  int views = 1;
  if (info.twoViews()) {
    views = 2;
    frame::Field n2 = layout.value(kCountColumn, "the entry count of view 2");
    std::uint64_t second = static_cast<std::uint32_t>(n2.value);
    if (first + second > kViewTableSize) {
      tooMany(layout, n2.line,
              "views 1 and 2 have " + std::to_string(first + second) + " entries in all");
    }
    info.entryCount[1] = n2.value;
  }
  layout.skip();

  std::size_t place = 0;
  for (int view = 0; view < views; ++view) {
    std::uint32_t count = static_cast<std::uint32_t>(info.entryCount[view]);
    for (std::uint32_t i = 0; i < count; ++i, ++place) {
      layout.skip(2);
      std::string entry =
          " of entry " + std::to_string(i + 1) + " of view " + std::to_string(view + 1);
      for (std::size_t f = 0; f < 4; ++f) {
        info.table[place].field[f] =
            layout.value(kFieldColumn, "field " + std::to_string(f + 1) + entry).value;
      }
      layout.skip();
    }
  }
  return info;
}

}  // namespace ostrel
