#include "quarvel/cam_decode.h"

#include <cstdint>

#include "frame/file_names.h"
#include "frame/layout_writer.h"
#include "frame/little_endian.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

namespace quarvel {

std::string decodeCam(std::string_view bytes, const std::string& name, frame::Warnings& warnings) {
  OldCamBlock block = checkOldCam(name, bytes.substr(0, 4), bytes.size());
  if (block.cameraCount > kCameraTableSize) {
    warnings.add(name, 0,
                 "holds " + std::to_string(block.cameraCount) +
                     " cameras; quarvel rewrites at most 100, so this text cannot be built again");
  }
  std::string source =
      frame::safeText(frame::nameOf(name), 30, {kCameraKeyword, kCountKeyword}, "a CAM file");
  std::string text = "; CAM info decoded from " + source +
                     ". The rest of that file\r\n"
                     "; stays in it, and quarvel keeps it when it rewrites the cameras.\r\n"
                     "; The count starts at Col 20, camera numbers at Col 8, fields at Col 41\r\n"
                     "; (Col as Notepad's status bar counts: the first character is Col 1).\r\n"
                     "; A line that holds the word camera with a capital C opens a camera\r\n"
                     "; block: outside the blocks, write it with a small c.\r\n";
  text +=
      frame::valueLine(kCountKeyword, kCountColumn, static_cast<std::int32_t>(block.cameraCount));
  std::uint64_t offset = 4;
  for (std::uint64_t camera = 1; camera <= block.cameraCount; ++camera) {
    text += "\r\n";
    text += frame::valueLine(kCameraKeyword, kNumberColumn, static_cast<std::int32_t>(camera));
    text += "  (fields of camera " + std::to_string(camera) + ")\r\n";
    for (int field = 1; field <= 9; ++field, offset += 4) {
      text += frame::valueLine("  field " + std::to_string(field), kFieldColumn,
                               static_cast<std::int32_t>(frame::getFixed32(bytes.data() + offset)));
    }
  }
  return text;
}

std::string decodeCamFile(const std::string& path, frame::Warnings& warnings) {
  OldCamFile old = openOldCam(path);  // checked before the block is read
  old.file.readTo(old.block.tailOffset);
  // The tail is not read, but the file must still end where its length said:
  // a file that shrank or grew meanwhile is being written, and its block may
  // be half old and half new.
  old.file.checkEnd();
  return decodeCam(old.file.bytes(), path, warnings);
}

}  // namespace quarvel
