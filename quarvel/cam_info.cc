#include "quarvel/cam_info.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/ascii.h"
#include "frame/text/column_number.h"
#include "frame/text/layout_reader.h"
#include "frame/text/value_mistakes.h"

namespace quarvel {
namespace {

// "4", "2, 5 and 7", "4 to 100": `numbers` (ascending) with runs of three
// or more joined.
std::string numberList(const std::vector<frame::LineNumber>& numbers) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (j >= i + 2) {
      parts.push_back(std::to_string(numbers[i]) + " to " + std::to_string(numbers[j]));
    } else {
      for (std::size_t k = i; k <= j; ++k) parts.push_back(std::to_string(numbers[k]));
    }
    i = j + 1;
  }
  return frame::listText(parts);
}

// The camera number of a line that would open its block but for the letter
// case of its word ("camera 2", "CAMERA 2", "camera 2: the tower"): the word
// alone at its start, the number behind it where the block's number is
// read, and behind that nothing or what no sentence goes on with (not a
// word: "camera 2 looks back" is a comment); 0 for any other line.
std::int32_t caseVariantOpener(std::string_view text) {
  std::string_view keyword = kCameraKeyword;
  if (text.size() <= keyword.size() ||
      frame::lowerAscii(text.substr(0, keyword.size())) != frame::lowerAscii(keyword)) {
    return 0;
  }
  frame::ColumnReading r = frame::readColumn(text, kNumberColumn);
  if (!r.hasDigits || text.find_first_not_of(" \t", keyword.size()) != r.start ||
      r.start == keyword.size() || r.value < 1 ||
      static_cast<std::size_t>(r.value) > kCameraTableSize) {
    return 0;
  }
  std::size_t behind = text.find_first_not_of(" \t\r\n", r.end);
  if (behind != std::string_view::npos && std::isalnum(static_cast<unsigned char>(text[behind])))
    return 0;
  return r.value;
}

// For a camera line whose number stands left of its column ("Camera4"):
// the fix that moves it there ("add one space before 4"); "" for another.
std::string numberLeftOfColumn(std::string_view text) {
  std::size_t start = kNumberColumn;
  while (start > 0 && start <= text.size() &&
         std::isdigit(static_cast<unsigned char>(text[start - 1])))
    --start;
  if (start == kNumberColumn || start > text.size()) return "";
  std::string number(text.substr(start, kNumberColumn - start));
  std::size_t n = kNumberColumn - start;
  return "add " + frame::spaces(n) + " before " + number;
}

// What the scan has found: the info read, and what the counts are checked
// against.
struct Scan {
  CamInfo info;
  frame::LineNumber countLine = 0;
  bool countMisread = false;  // its warning says why the blocks disagree with it
  // The line of each place's first block (0: none), and of the blocks that
  // describe its camera again.
  std::array<frame::LineNumber, kCameraTableSize> firstBlock{};
  std::array<std::vector<frame::LineNumber>, kCameraTableSize> laterBlocks;
  // Cameras whose block is not read: opened in other letter case, or lost
  // to the block above, which took in its first line. Their warning says
  // why; no other says that they have no block.
  std::array<bool, kCameraTableSize> told{};
  frame::LineNumber quietUntil = 0;  // the lines of a block opened in other case
  // The names of the block being read ("the block of camera 12", "field 1
  // of camera 12"), made in place for each block.
  std::string blockName, what;
};

// A line of the scan outside the blocks: one that opens no block but for
// its letter case is told so; the others are checked for a number at the
// field column, which a block above would have lost.
void lineOutsideBlocks(frame::LayoutReader& layout, const frame::Line& line, Scan& scan) {
  if (std::int32_t n = caseVariantOpener(line.text)) {
    layout.warn(line.number, "this line opens no block: write \"Camera " + std::to_string(n) +
                                 "\", with a capital C");
    scan.told[static_cast<std::size_t>(n) - 1] = true;
    scan.quietUntil = line.number + 10;
  } else if (line.number > scan.quietUntil) {
    layout.checkOutsideBlocks(line, kFieldColumn);
  }
}

// One camera block, opened by `line`: its number, a line skipped, nine
// fields. A number outside 1 to 100 is the error of that line.
void readBlock(frame::LayoutReader& layout, const frame::Line& line, Scan& scan) {
  frame::ColumnReading r = frame::readColumn(line.text, kNumberColumn);
  if (r.value < 1 || static_cast<std::size_t>(r.value) > kCameraTableSize) {
    // The line is the error itself: no warning about its number first.
    if (std::string fix = numberLeftOfColumn(line.text); !r.hasDigits && !fix.empty()) {
      throw frame::Failure(layout.file(), line.number,
                           "\"Camera\" opens a block, but no camera number stands at " +
                               frame::columnText(line.text, kNumberColumn) + ": " + fix);
    }
    throw frame::Failure(
        layout.file(), line.number,
        "\"Camera\" opens a block, but " +
            (r.hasDigits
                 ? std::string(line.text.substr(r.start, r.end - r.start)) + " is no camera number"
                 : std::string("no camera number follows it")) +
            " (1 to 100): write \"camera\" in other lines");
  }
  static const std::string kWhatNumber = "the camera number";
  frame::Field number = layout.valueOf(line, kNumberColumn, kWhatNumber);
  std::size_t place = static_cast<std::size_t>(number.value) - 1;
  std::string camera = std::to_string(number.value);
  frame::LineNumber& first = scan.firstBlock[place];
  if (first != 0) {
    std::vector<frame::LineNumber>& later = scan.laterBlocks[place];
    std::vector<frame::LineNumber> earlier = {first};
    earlier.insert(earlier.end(), later.begin(), later.end());
    layout.warn(number.line, "camera " + camera + " has a block already (at line" +
                                 (earlier.size() > 1 ? "s " : " ") + numberList(earlier) +
                                 "); the last block counts");
    later.push_back(number.line);
  } else {
    first = number.line;
  }
  scan.blockName.assign("the block of camera ").append(camera);
  layout.beginBlock(scan.blockName, number.line);
  frame::Line skipped;
  layout.skipAndCheck(skipped, kFieldColumn);
  CameraRecord record;
  // "field 1 of camera 12", made once for the block: only the digit of the
  // field changes.
  static_assert(std::tuple_size<decltype(record.field)>::value <= 9, "one digit per field");
  std::string& what = scan.what;
  what.assign("field 1 of camera ").append(camera);
  for (std::size_t f = 0; f < record.field.size(); ++f) {
    what[6] = static_cast<char>('1' + f);
    frame::Field field = layout.valueNotOpening(kFieldColumn, what, kCameraKeyword, kNumberColumn);
    record.field[f] = field.value;
    if (field.opened >= 1 && static_cast<std::size_t>(field.opened) <= kCameraTableSize) {
      scan.told[static_cast<std::size_t>(field.opened) - 1] = true;
    }
  }
  layout.endBlock();
  scan.info.table[place] = record;
}

// The count against the blocks: a count above 100 is the error of its line;
// cameras beyond the count that have blocks, and cameras within it that
// have none, are warned of (not when the count was read wrongly).
void checkCount(frame::LayoutReader& layout, const Scan& scan) {
  const CamInfo& info = scan.info;
  if (info.count() > kCameraTableSize) {
    layout.fail(scan.countLine, "the camera count is " + frame::countText(info.cameraCount) +
                                    ", but a CAM file holds at most 100 cameras");
  }
  const std::string says = "line " + std::to_string(scan.countLine) + " says " +
                           std::to_string(info.count()) +
                           (info.count() == 1 ? " camera" : " cameras");
  std::vector<frame::LineNumber> missing, beyond;
  frame::LineNumber firstBeyond = 0;
  for (std::size_t place = 0; place < kCameraTableSize && !scan.countMisread; ++place) {
    const frame::LineNumber first = scan.firstBlock[place];
    if (place < info.count() && first == 0 && !scan.told[place])
      missing.push_back(static_cast<frame::LineNumber>(place + 1));
    if (place >= info.count() && first != 0) {
      beyond.push_back(static_cast<frame::LineNumber>(place + 1));
      if (firstBeyond == 0 || first < firstBeyond) firstBeyond = first;
    }
  }
  if (!beyond.empty()) {
    layout.warn(
        firstBeyond,
        says + ", but " +
            (beyond.size() == 1
                 ? "camera " + numberList(beyond) + " has a block, which is not written"
                 : "cameras " + numberList(beyond) + " have blocks, which are not written") +
            ": make it " + std::to_string(beyond.back()));
  }
  if (!missing.empty()) {
    // Missing at the end of the count only, the count may be too high: the
    // highest camera that has a block is what it could say instead.
    frame::LineNumber top = 0;
    for (std::size_t place = 0; place < info.count() && place < kCameraTableSize; ++place) {
      if (scan.firstBlock[place] != 0 || scan.told[place])
        top = static_cast<frame::LineNumber>(place + 1);
    }
    bool one = missing.size() == 1;
    std::string blocks = one ? "its block" : "their blocks";
    std::string fix = missing.front() > top
                          ? "make it " + std::to_string(top) + ", or add " + blocks
                          : "add " + blocks;
    layout.warn(
        scan.countLine,
        says + ", but " +
            (one ? "camera " + numberList(missing) + " has no block: it is written as zeros"
                 : "cameras " + numberList(missing) + " have no block: they are written as zeros") +
            "; " + fix);
  }
}

}  // namespace

CamInfo readCamInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  layout.lookOutFor(kCountKeyword);
  Scan scan;
  frame::Line line;
  while (layout.scan(line)) {
    if (frame::hasKeyword(line.text, kCountKeyword)) {
      frame::Field count = layout.valueOf(line, kCountColumn, "the camera count");
      scan.info.cameraCount = count.value;
      scan.countLine = count.line;
      scan.countMisread = count.warned;
    } else if (frame::hasKeyword(line.text, kCameraKeyword)) {
      readBlock(layout, line, scan);
    } else {
      lineOutsideBlocks(layout, line, scan);
    }
  }
  layout.endReading();
  if (scan.countLine == 0) {
    layout.warnMissing(kCountKeyword, "no camera is written");
  } else {
    checkCount(layout, scan);
  }
  layout.finish();
  return scan.info;
}

}  // namespace quarvel
