#include "ostrel/scr_info.h"

#include <string>

#include "frame/column_number.h"
#include "frame/layout_reader.h"

namespace ostrel {
namespace {

[[noreturn]] void tooMany(const frame::LayoutReader& layout, frame::LineNumber line,
                          const std::string& what) {
  throw frame::Failure(
      layout.file(), line,
      what + ", but an SCR file holds at most " + std::to_string(kViewTableSize) + " view entries");
}

// The lines behind the last entry are not part of the layout, but a value
// at the field column there means that an entry block was added (or one too
// many counted away) without its count being changed.
void checkRest(frame::LineReader& reader, const ScrInfo& info, frame::Warnings& warnings) {
  reader.acceptAnyBytes();  // whatever stands there is never written
  frame::Line line;
  while (reader.readLine(line)) {
    if (!frame::readColumn(line.text, kFieldColumn).hasDigits) continue;
    std::string counts = "the entry counts say " +
                         std::to_string(static_cast<std::uint32_t>(info.entryCount[0])) +
                         " in view 1";
    if (info.twoViews()) {
      counts +=
          " and " + std::to_string(static_cast<std::uint32_t>(info.entryCount[1])) + " in view 2";
    }
    warnings.add(reader.name(), line.number,
                 "a number stands at " + frame::columnText(kFieldColumn) +
                     " behind the last entry that was read (" + counts +
                     "), and lines behind the last entry are not read: do "
                     "the entry counts match the entry blocks?");
    return;
  }
}

}  // namespace

ScrInfo readScrInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  ScrInfo info;

  frame::Line header;
  if (!layout.find(kHeaderKeyword, header)) {
    warnings.add(reader.name(), 0,
                 std::string("no line holds \"") + kHeaderKeyword +
                     "\" (in capitals), so the SCR file gets no views");
    return info;
  }

  info.viewCount = layout.valueOf(header, kCountColumn, "the view count").value;
  if (static_cast<std::uint32_t>(info.viewCount) > 2) {
    warnings.add(reader.name(), header.number,
                 "the view count is " + frame::countText(info.viewCount) +
                     ", more than 2; only two views are read and written");
  }

  frame::Field n1 = layout.value(kCountColumn, "the entry count of view 1");
  std::uint64_t first = static_cast<std::uint32_t>(n1.value);
  if (first > kViewTableSize)
    tooMany(layout, n1.line, "view 1 has " + frame::countText(n1.value) + " entries");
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
  layout.finish();
  checkRest(reader, info, warnings);
  return info;
}

}  // namespace ostrel
