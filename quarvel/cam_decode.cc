#include "quarvel/cam_decode.h"

#include <algorithm>
#include <cstdint>

#include "frame/base/little_endian.h"
#include "frame/base/text_pieces.h"
#include "frame/binary/byte_window.h"
#include "frame/files/path_parts.h"
#include "frame/text/layout_writer.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

namespace quarvel {

namespace {

// The camera block `block` of the CAM file named `name`, with the warning
// about a file that quarvel does not rewrite.
OldCamBlock blockToDecode(const OldCamBlock& block, const std::string& name,
                          frame::Warnings& warnings) {
  if (block.cameraCount > kCameraTableSize) {
    warnings.add(name, 0,
                 "holds " + std::to_string(block.cameraCount) +
                     " cameras; quarvel rewrites at most 100, so this text cannot be built again");
  }
  return block;
}

// The text of the camera block `bytes` of `block`, named `name`, into `text`.
void writeText(frame::ByteWindow& bytes, const OldCamBlock& block, const std::string& name,
               frame::TextPieces& text) {
  std::string source =
      frame::safeText(frame::nameOf(name), 30, {kCameraKeyword, kCountKeyword}, "a CAM file");
  text += "; CAM info decoded from " + source +
          ". The rest of that file\r\n"
          "; stays in it, and quarvel keeps it when it rewrites the cameras.\r\n"
          "; The count starts at Col 20, camera numbers at Col 8, fields at Col 41\r\n"
          "; (Col as Notepad's status bar counts: the first character is Col 1).\r\n"
          "; A line that holds the word camera with a capital C opens a camera\r\n"
          "; block: outside the blocks, write it with a small c.\r\n";
  text +=
      frame::valueLine(kCountKeyword, kCountColumn, static_cast<std::int32_t>(block.cameraCount));
  std::uint64_t offset = 4;
  // One camera's lines at a time, in a string used again for each.
  constexpr std::string_view kFields[] = {"  field 1", "  field 2", "  field 3",
                                          "  field 4", "  field 5", "  field 6",
                                          "  field 7", "  field 8", "  field 9"};
  std::string lines;
  for (std::uint64_t camera = 1; camera <= block.cameraCount; ++camera) {
    lines = "\r\n";
    frame::appendValueLine(lines, kCameraKeyword, kNumberColumn, static_cast<std::int32_t>(camera));
    lines += "  (fields of camera ";
    frame::appendNumber(lines, static_cast<std::int64_t>(camera));
    lines += ")\r\n";
    for (std::string_view field : kFields) {
      frame::appendValueLine(lines, field, kFieldColumn,
                             static_cast<std::int32_t>(bytes.fixed32(offset)));
      offset += 4;
    }
    text += lines;
  }
  text.flush();
}

// The CAM file `path`, checked before its block is read, and read a window
// at a time as its text is made. The first window is read, and the end
// checked, before any text is made: the block of a file that quarvel writes
// fits in it, so that no text of it is handed out unless all of it can be.
// The tail is not read, but the file must still end where its length said:
// a file that shrank or grew meanwhile is being written, and its block may
// be half old and half new.
class CamDecoding : public frame::Decoding {
 public:
  CamDecoding(const std::string& path, frame::Warnings& warnings)
      : old_(openOldCam(path)),
        block_(blockToDecode(old_.block, path, warnings)),
        bytes_(old_.file.handle(), block_.tailOffset) {
    bytes_.bytes(0, static_cast<std::size_t>(
                        std::min<std::uint64_t>(block_.tailOffset, frame::ByteWindow::kWindow)));
    old_.file.checkEnd();
  }

  void writeTo(const frame::TextWriter& write) override {
    frame::TextPieces text(write);
    writeText(bytes_, block_, old_.file.path(), text);
    if (block_.tailOffset > frame::ByteWindow::kWindow) old_.file.checkEnd();
  }

 private:
  OldCamFile old_;
  OldCamBlock block_;
  frame::ByteWindow bytes_;
};
static_assert(4 + kRecordBytes * kCameraTableSize <= frame::ByteWindow::kWindow,
              "the camera block of a CAM file that quarvel writes is decoded from one window");

}  // namespace

std::string decodeCam(std::string_view bytes, const std::string& name, frame::Warnings& warnings) {
  OldCamBlock block =
      blockToDecode(checkOldCam(name, bytes.substr(0, 4), bytes.size()), name, warnings);
  frame::ByteWindow window(bytes);
  std::string text;
  frame::TextWriter write = [&](std::string_view piece) { text += piece; };
  frame::TextPieces pieces(write);
  writeText(window, block, name, pieces);
  return text;
}

std::unique_ptr<frame::Decoding> openCamDecoding(const std::string& path,
                                                 frame::Warnings& warnings) {
  return std::make_unique<CamDecoding>(path, warnings);
}

std::string decodeCamFile(const std::string& path, frame::Warnings& warnings) {
  return frame::wholeText(*openCamDecoding(path, warnings));
}

}  // namespace quarvel
