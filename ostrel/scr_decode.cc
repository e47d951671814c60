#include "ostrel/scr_decode.h"

#include <cstdint>

#include "frame/binary_reader.h"
#include "frame/file_names.h"
#include "frame/layout_writer.h"
#include "frame/little_endian.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

namespace ostrel {
namespace {

constexpr char kRule[] = "----------------------------------------\r\n";

std::int32_t signedAt(std::string_view bytes, std::uint64_t offset) {
  return static_cast<std::int32_t>(frame::getFixed32(bytes.data() + offset));
}

}  // namespace

std::string decodeScr(std::string_view bytes, const std::string& name, frame::Warnings& warnings) {
  ScrShape shape = scrShape(bytes.substr(0, 12), bytes.size(), name);
  if (shape.n1 + shape.n2 > kViewTableSize) {
    warnings.add(name, 0,
                 "holds " + std::to_string(shape.n1 + shape.n2) +
                     " view entries; ostrel builds at most " + std::to_string(kViewTableSize) +
                     ", so this text cannot be built again");
  }

  std::string text =
      "; SCR info decoded from " +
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
  for (int view = 1; view <= (shape.twoViews ? 2 : 1); ++view) {
    std::uint64_t count = view == 1 ? shape.n1 : shape.n2;
    for (std::uint64_t entry = 1; entry <= count; ++entry) {
      text += "View " + std::to_string(view) + ", entry " + std::to_string(entry) + "\r\n\r\n";
      for (int field = 1; field <= 4; ++field, offset += 4) {
        text += frame::valueLine("  field " + std::to_string(field), kFieldColumn,
                                 signedAt(bytes, offset));
      }
      text += kRule;
    }
  }
  return text;
}

std::string decodeScrFile(const std::string& path, frame::Warnings& warnings) {
  frame::BinaryReader file = frame::BinaryReader::open(path, 12);
  // A bad length is refused before the file is read in full.
  ScrShape shape = scrShape(file.bytes(), file.size(), path);
  file.readTo(shape.size());
  file.checkEnd();
  return decodeScr(file.bytes(), path, warnings);
}

}  // namespace ostrel
