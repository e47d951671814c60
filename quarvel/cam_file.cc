#include "quarvel/cam_file.h"

#include <utility>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"

namespace quarvel {

OldCamBlock checkOldCam(const std::string& path, std::string_view front, std::uint64_t size) {
  if (size < 4 || front.size() < 4) {
    throw frame::Failure(
        path, frame::lengthText(size) + "; a CAM file starts with a 4-byte camera count");
  }
  OldCamBlock block;
  block.cameraCount = frame::getFixed32(front.data());
  block.tailOffset = 4 + kRecordBytes * block.cameraCount;  // at most 2^37: no overflow
  // A block that ends exactly at the end of the file passes, with an empty tail: 3 cameras need
  // 112 bytes.
  if (block.tailOffset > size) {
    std::string message =
        "is not a CAM file, or is damaged: its camera count, " + std::to_string(block.cameraCount) +
        ", needs " + std::to_string(block.tailOffset) + " bytes, but it " + frame::lengthText(size);
    if (frame::looksLikeText(front)) message += "; it looks like text, not like a CAM file";
    throw frame::Failure(path, message);
  }
  return block;
}

OldCamFile openOldCam(const std::string& path) {
  frame::BinaryReader file = frame::BinaryReader::open(path, 4);
  OldCamBlock block = checkOldCam(path, file.bytes(), file.size());
  return {std::move(file), block};
}

std::string encodeCameraBlock(const CamInfo& info) {
  // Made in place: appended four bytes at a time, the block cost a call
  // and a size check per field.
  std::string out(4 + kRecordBytes * info.count(), '\0');
  char* at = out.data();
  frame::storeFixed32(at, static_cast<std::uint32_t>(info.cameraCount));
  // The table has 100 places, so the count must be at most that, as readCamInfo() ensures.
  for (std::size_t place = 0; place < info.count(); ++place) {
    for (std::int32_t field : info.table[place].field) {
      // Stepping before each store skips the count: field 1 of camera 1 lands at byte 4, that of
      // camera 2 at 40.
      at += 4;
      frame::storeFixed32(at, static_cast<std::uint32_t>(field));
    }
  }
  return out;
}

}  // namespace quarvel
