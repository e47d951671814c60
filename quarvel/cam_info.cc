#include "quarvel/cam_info.h"

#include <string>
#include <vector>

#include "frame/column_number.h"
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

}  // namespace

CamInfo readCamInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  layout.watch(kCountKeyword);
  const std::string& file = reader.name();
  CamInfo info;
  frame::LineNumber countLine = 0;
  std::array<std::vector<frame::LineNumber>, kCameraTableSize>
      blocks;  // the lines of each place's blocks

  frame::Line line;
  while (layout.next(line)) {
    if (frame::hasKeyword(line.text, kCountKeyword)) {
      frame::Field count = layout.valueOf(line, kCountColumn, "the camera count");
      info.cameraCount = count.value;
      countLine = count.line;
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
      frame::Line skipped;
      layout.skipped(skipped, kFieldColumn, "the block of camera " + camera);
      CameraRecord record;
      for (std::size_t f = 0; f < record.field.size(); ++f) {
        std::string what = "field " + std::to_string(f + 1) + " of camera " + camera;
        std::string lost = what;
        lost += " is read here, so this block is lost: is a line of camera ";
        lost += camera;
        lost += " missing?";
        record.field[f] =
            layout.valueNotOpening(kFieldColumn, what, kCameraKeyword, kNumberColumn, lost).value;
      }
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
  for (std::size_t place = 0; place < kCameraTableSize; ++place) {
    if (place < info.count() && blocks[place].empty())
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
