#include "quarvel/cam_info.h"

#include <string>
#include <vector>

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
      frame::Field number = layout.valueOf(line, kNumberColumn, "the camera number");
      if (number.value < 1 || static_cast<std::size_t>(number.value) > kCameraTableSize) {
        throw frame::Failure(file, number.line,
                             "this line opens a camera block with the number " +
                                 std::to_string(number.value) +
                                 ", but cameras are numbered 1 to 100 (every line that holds "
                                 "\"Camera\" with a capital C opens a block: write other lines "
                                 "with a small c)");
      }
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
      layout.skip();
      CameraRecord record;
      for (std::size_t f = 0; f < record.field.size(); ++f) {
        record.field[f] =
            layout.value(kFieldColumn, "field " + std::to_string(f + 1) + " of camera " + camera)
                .value;
      }
      info.table[place] = record;
    }
  }

  layout.finish();
  if (countLine == 0) {
    warnings.add(file, 0,
                 std::string("no line holds \"") + kCountKeyword +
                     "\", so the camera count is 0 and no camera is written");
  }
  if (info.count() > kCameraTableSize) {
    throw frame::Failure(file, countLine,
                         "the camera count is " + frame::countText(info.cameraCount) +
                             ", but a CAM file holds at most 100 cameras");
  }
  std::vector<frame::LineNumber> missing;
  for (std::size_t place = 0; place < kCameraTableSize; ++place) {
    if (place < info.count() && blocks[place].empty()) missing.push_back(place + 1);
    if (place >= info.count() && !blocks[place].empty()) {
      warnings.add(file, blocks[place].back(),
                   "camera " + std::to_string(place + 1) + " has a block, but the camera count " +
                       (countLine ? "(line " + std::to_string(countLine) + ") " : "") + "is " +
                       std::to_string(info.count()) +
                       ", so it is not written: raise the count to write it");
    }
  }
  if (!missing.empty()) {
    warnings.add(file, countLine,
                 (missing.size() == 1 ? "camera " : "cameras ") + numberList(missing) +
                     (missing.size() == 1 ? " has no block, so its" : " have no block, so their") +
                     " fields are written as 0");
  }
  return info;
}

}  // namespace quarvel
