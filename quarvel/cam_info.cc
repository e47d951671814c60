#include "quarvel/cam_info.h"

#include <string>
#include <vector>

#include "frame/layout_reader.h"

namespace quarvel {
namespace {

// "camera 4 is", "cameras 2, 5 and 7 are"
std::string cameraList(const std::vector<std::size_t>& numbers) {
  std::string s = numbers.size() == 1 ? "camera " : "cameras ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) s += i + 1 == numbers.size() ? " and " : ", ";
    s += std::to_string(numbers[i]);
  }
  return s + (numbers.size() == 1 ? " is" : " are");
}

}  // namespace

CamInfo readCamInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  const std::string& file = reader.name();
  CamInfo info;
  long countLine = 0;
  std::array<long, kCameraTableSize> describedAt{};  // the line of each place's block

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
                             "camera number " + std::to_string(number.value) +
                                 " is outside 1 to 100 (a line containing \"Camera\" opens a "
                                 "camera block)");
      }
      std::size_t place = static_cast<std::size_t>(number.value) - 1;
      std::string camera = std::to_string(number.value);
      if (describedAt[place] != 0) {
        warnings.add(file, number.line,
                     "camera " + camera + " is described twice (first at line " +
                         std::to_string(describedAt[place]) + "); this block counts");
      }
      describedAt[place] = number.line;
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

  if (countLine == 0) {
    warnings.add(file, 0, std::string("no \"") + kCountKeyword + "\" line; the camera count is 0");
  }
  if (info.count() > kCameraTableSize) {
    throw frame::Failure(file, countLine,
                         "camera count " + frame::countText(info.cameraCount) +
                             " is more than the 100 cameras the table holds");
  }
  std::vector<std::size_t> missing;
  for (std::size_t place = 0; place < kCameraTableSize; ++place) {
    if (place < info.count() && describedAt[place] == 0) missing.push_back(place + 1);
    if (place >= info.count() && describedAt[place] != 0) {
      warnings.add(file, describedAt[place],
                   "camera " + std::to_string(place + 1) + " is above the camera count " +
                       std::to_string(info.count()) + "; it is not written");
    }
  }
  if (!missing.empty()) {
    warnings.add(file, countLine,
                 cameraList(missing) + " not described; written as 36 zero bytes each");
  }
  return info;
}

}  // namespace quarvel
