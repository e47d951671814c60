#include "ostrel/scr_decode.h"

#include <algorithm>
#include <cstdint>

#include "frame/base/little_endian.h"
#include "frame/base/text_pieces.h"
#include "frame/binary/binary_reader.h"
#include "frame/binary/byte_window.h"
#include "frame/files/path_parts.h"
#include "frame/text/layout_writer.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

namespace ostrel {
namespace {

constexpr char kRule[] = "----------------------------------------\r\n";

std::int32_t signedAt(frame::ByteWindow& bytes, std::uint64_t offset) {
  return static_cast<std::int32_t>(bytes.fixed32(offset));
}

// The shape of the SCR file named `name` (`front`, its first bytes, and
// its size), with the warning about a file that ostrel does not build.
ScrShape shapeToDecode(std::string_view front, std::uint64_t size, const std::string& name,
                       frame::Warnings& warnings) {
  ScrShape shape = scrShape(front, size, name);
  if (shape.n1 + shape.n2 > kViewTableSize) {
    warnings.add(name, 0,
                 "holds " + std::to_string(shape.n1 + shape.n2) +
                     " view entries; ostrel builds at most " + std::to_string(kViewTableSize) +
                     ", so this text cannot be built again");
  }
  return shape;
}

// The text of the SCR file `bytes` of shape `shape`, named `name`, into `text`.
void writeText(frame::ByteWindow& bytes, const ScrShape& shape, const std::string& name,
               frame::TextPieces& text) {
  text += "; SCR info decoded from " +
          frame::safeText(frame::nameOf(name), 40, {kHeaderKeyword}, "an SCR file") +
          ".\r\n"
          "; Counts start at Col 25, entry fields at Col 34, as Notepad's status\r\n"
          "; bar counts (the first character of a line is Col 1). Lines without a\r\n"
          "; value are skipped by position: keep the number of lines in every block.\r\n";
  text +=
      frame::valueLine(kHeaderKeyword, kCountColumn, static_cast<std::int32_t>(shape.viewCount));
  text += frame::valueLine("Entries in view 1", kCountColumn, static_cast<std::int32_t>(shape.n1));
  if (shape.twoViews) {
    text +=
        frame::valueLine("Entries in view 2", kCountColumn, static_cast<std::int32_t>(shape.n2));
  }
  text += kRule;
  std::uint64_t offset = shape.headerBytes;
  // One entry's lines at a time, in a string used again for each.
  constexpr std::string_view kFields[] = {"  field 1", "  field 2", "  field 3", "  field 4"};
  std::string lines;
  for (int view = 1; view <= (shape.twoViews ? 2 : 1); ++view) {
    std::uint64_t count = view == 1 ? shape.n1 : shape.n2;
    for (std::uint64_t entry = 1; entry <= count; ++entry) {
      lines = "View ";
      frame::appendNumber(lines, view);
      lines += ", entry ";
      frame::appendNumber(lines, static_cast<std::int64_t>(entry));
      lines += "\r\n\r\n";
      for (std::string_view field : kFields) {
        frame::appendValueLine(lines, field, kFieldColumn, signedAt(bytes, offset));
        offset += 4;
      }
      lines += kRule;
      text += lines;
    }
  }
  text.flush();
}

// The SCR file `path`, its length checked against its counts before its
// entries are read, and read a window at a time as its text is made. The
// first window is read, and the end checked, before any text is made: a
// file that ostrel builds fits in it, so that no text of it is handed out
// unless all of it can be.
class ScrDecoding : public frame::Decoding {
 public:
  ScrDecoding(const std::string& path, frame::Warnings& warnings)
      : file_(frame::BinaryReader::open(path, 12)),
        shape_(shapeToDecode(file_.bytes(), file_.size(), path, warnings)),
        bytes_(file_.handle(), file_.size()) {
    bytes_.bytes(0, static_cast<std::size_t>(
                        std::min<std::uint64_t>(file_.size(), frame::ByteWindow::kWindow)));
    file_.checkEnd();
  }

  void writeTo(const frame::TextWriter& write) override {
    frame::TextPieces text(write);
    writeText(bytes_, shape_, file_.path(), text);
    if (file_.size() > frame::ByteWindow::kWindow) file_.checkEnd();
  }

 private:
  frame::BinaryReader file_;
  ScrShape shape_;
  frame::ByteWindow bytes_;
};
static_assert(12 + 16 * kViewTableSize <= frame::ByteWindow::kWindow,
              "an SCR file that ostrel builds is decoded from one window");

}  // namespace

std::string decodeScr(std::string_view bytes, const std::string& name, frame::Warnings& warnings) {
  ScrShape shape = shapeToDecode(bytes.substr(0, 12), bytes.size(), name, warnings);
  frame::ByteWindow window(bytes);
  std::string text;
  frame::TextWriter write = [&](std::string_view piece) { text += piece; };
  frame::TextPieces pieces(write);
  writeText(window, shape, name, pieces);
  return text;
}

std::unique_ptr<frame::Decoding> openScrDecoding(const std::string& path,
                                                 frame::Warnings& warnings) {
  return std::make_unique<ScrDecoding>(path, warnings);
}

std::string decodeScrFile(const std::string& path, frame::Warnings& warnings) {
  return frame::wholeText(*openScrDecoding(path, warnings));
}

}  // namespace ostrel
