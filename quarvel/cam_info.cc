#include "quarvel/cam_info.h"

#include <string>
#include <string_view>
#include <vector>

#include "frame/column_number.h"
#include "frame/file_names.h"
#include "frame/layout_reader.h"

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
// case of its word ("camera 2", "CAMERA 2"): the word alone at its start, the
// number behind it where the block's number is read; 0 for any other line.
std::int32_t caseVariantOpener(std::string_view text) {
  std::string_view keyword = kCameraKeyword;
  if (text.size() <= keyword.size() ||
      frame::lowerAscii(text.substr(0, keyword.size())) != frame::lowerAscii(keyword)) {
    return 0;
  }
  frame::ColumnReading r = frame::readColumn(text, kNumberColumn);
  if (!r.hasDigits || text.find_first_not_of(" \t", keyword.size()) != r.start ||
      r.start == keyword.size() ||
      text.find_first_not_of(" \t\r\n", r.end) != std::string_view::npos || r.value < 1 ||
      static_cast<std::size_t>(r.value) > kCameraTableSize) {
    return 0;
  }
  return r.value;
}

}  // namespace

CamInfo readCamInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  layout.watch(kCountKeyword);
  const std::string& file = reader.name();
  CamInfo info;
  frame::LineNumber countLine = 0;
  std::array<std::vector<frame::LineNumber>, kCameraTableSize>
      blocks;  // the lines of each place's blocks

  // Cameras whose block is not read: opened in other letter case, or lost
  // to the block above, which took in its first line. Their warning says
  // why; no other says that they have no block.
  std::array<bool, kCameraTableSize> told{};
  bool countMisread = false;         // its warning says why the blocks disagree with it
  frame::LineNumber quietUntil = 0;  // the lines of a block opened in other case

  frame::Line line;
  while (layout.scan(line)) {
    if (frame::hasKeyword(line.text, kCountKeyword)) {
      frame::Field count = layout.valueOf(line, kCountColumn, "the camera count");
      info.cameraCount = count.value;
      countLine = count.line;
      countMisread = count.warned;
    } else if (!frame::hasKeyword(line.text, kCameraKeyword)) {
      if (std::int32_t n = caseVariantOpener(line.text)) {
        warnings.add(file, line.number,
                     "this line opens no block: write \"Camera " + std::to_string(n) +
                         "\", with a capital C");
        told[static_cast<std::size_t>(n) - 1] = true;
        quietUntil = line.number + 10;
      } else if (line.number > quietUntil) {
        layout.outside(line, kFieldColumn);
      }
    } else if (frame::hasKeyword(line.text, kCameraKeyword)) {
      frame::ColumnReading r = frame::readColumn(line.text, kNumberColumn);
      std::int32_t n = r.value;
      if (n < 1 || static_cast<std::size_t>(n) > kCameraTableSize) {
        // The line is the error itself: no warning about its number first.
        throw frame::Failure(
            file, line.number,
            "\"Camera\" opens a block, but " +
                (r.hasDigits ? std::string(line.text.substr(r.start, r.end - r.start)) +
                                   " is no camera number"
                             : std::string("no camera number follows it")) +
                " (1 to 100): write \"camera\" in other lines");
      }
      frame::Field number = layout.valueOf(line, kNumberColumn, "the camera number");
      std::size_t place = static_cast<std::size_t>(number.value) - 1;
      std::string camera = std::to_string(number.value);
      if (!blocks[place].empty()) {
        std::vector<frame::LineNumber>& earlier = blocks[place];
        warnings.add(file, number.line,
                     "camera " + camera + " has a block already (at line" +
                         (earlier.size() > 1 ? "s " : " ") + numberList(earlier) +
                         "); the last block counts");
      }
      blocks[place].push_back(number.line);
      layout.beginBlock("the block of camera " + camera, number.line);
      frame::Line skipped;
      layout.skipped(skipped, kFieldColumn);
      CameraRecord record;
      for (std::size_t f = 0; f < record.field.size(); ++f) {
        std::string what = "field " + std::to_string(f + 1) + " of camera " + camera;
        frame::Field field =
            layout.valueNotOpening(kFieldColumn, what, kCameraKeyword, kNumberColumn);
        record.field[f] = field.value;
        if (field.opened >= 1 && static_cast<std::size_t>(field.opened) <= kCameraTableSize) {
          told[static_cast<std::size_t>(field.opened) - 1] = true;
        }
      }
      layout.endBlock();
      info.table[place] = record;
    }
  }

  layout.finish();
  if (countLine == 0) {
    layout.warnMissing(kCountKeyword, "no camera is written");
    layout.finish();
    return info;
  }
  const std::string says = "line " + std::to_string(countLine) + " says " +
                           std::to_string(info.count()) +
                           (info.count() == 1 ? " camera" : " cameras");
  if (info.count() > kCameraTableSize) {
    warnings.dropLine(file, countLine);  // the line is the error itself
    throw frame::Failure(file, countLine,
                         "the camera count is " + frame::countText(info.cameraCount) +
                             ", but a CAM file holds at most 100 cameras");
  }
  std::vector<frame::LineNumber> missing, beyond;
  frame::LineNumber firstBeyond = 0;
  for (std::size_t place = 0; place < kCameraTableSize && !countMisread; ++place) {
    if (place < info.count() && blocks[place].empty() && !told[place])
      missing.push_back(static_cast<frame::LineNumber>(place + 1));
    if (place >= info.count() && !blocks[place].empty()) {
      beyond.push_back(static_cast<frame::LineNumber>(place + 1));
      if (firstBeyond == 0 || blocks[place].front() < firstBeyond) {
        firstBeyond = blocks[place].front();
      }
    }
  }
  if (!beyond.empty()) {
    warnings.add(
        file, firstBeyond,
        says + ", but " +
            (beyond.size() == 1
                 ? "camera " + numberList(beyond) + " has a block, which is not written"
                 : "cameras " + numberList(beyond) + " have blocks, which are not written") +
            ": make it " + std::to_string(beyond.back()));
  }
  if (!missing.empty()) {
    warnings.add(
        file, countLine,
        says + ", but " +
            (missing.size() == 1
                 ? "camera " + numberList(missing) + " has no block: it is written as zeros"
                 : "cameras " + numberList(missing) + " have no block: they are written as zeros"));
  }
  layout.finish();
  return info;
}

}  // namespace quarvel
