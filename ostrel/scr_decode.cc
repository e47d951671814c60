#include "ostrel/scr_decode.h"

#include <cstdint>

#include "frame/file_names.h"
#include "frame/layout_writer.h"
#include "frame/line_reader.h"
#include "frame/little_endian.h"
#include "frame/os_file.h"
#include "ostrel/scr_info.h"

namespace ostrel {
namespace {

constexpr char kRule[] = "----------------------------------------\n";

struct ScrShape {
  std::uint32_t viewCount = 0;
  std::uint64_t n1 = 0, n2 = 0;
  bool twoViews = false;
  std::uint64_t headerBytes = 8;
  std::uint64_t size() const { return headerBytes + 16 * (n1 + n2); }
};

// The counts of an SCR file whose first bytes are `front` (up to 12), and the
// length they make; throws if the file is not that long.
ScrShape shapeOf(std::string_view front, std::uint64_t size, const std::string& name) {
  if (size < 8 || front.size() < 8) {
    throw frame::Failure(name,
                         frame::lengthText(size) + "; an SCR file starts with 8 bytes of counts");
  }
  ScrShape shape;
  shape.viewCount = frame::getFixed32(front.data());
  shape.n1 = frame::getFixed32(front.data() + 4);
  shape.twoViews = shape.viewCount >= 2;
  if (shape.twoViews) {
    if (size < 12 || front.size() < 12) {
      throw frame::Failure(name, frame::lengthText(size) +
                                     "; with two views an SCR file starts with 12 bytes of counts");
    }
    shape.n2 = frame::getFixed32(front.data() + 8);
    shape.headerBytes = 12;
  }
  if (shape.size() != size) {
    std::uint64_t entries = shape.n1 + shape.n2;
    std::string message = "is not an SCR file, or is damaged: its counts (view count " +
                          std::to_string(static_cast<std::int32_t>(shape.viewCount)) + ", " +
                          std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                          ") make a file of " + std::to_string(shape.size()) + " bytes, but it " +
                          frame::lengthText(size);
    if (frame::looksLikeText(front)) {
      message +=
          "; it looks like text: to build an SCR file from an info file, run ostrel on it "
          "without --decode";
    }
    throw frame::Failure(name, message);
  }
  return shape;
}

std::int32_t signedAt(std::string_view bytes, std::uint64_t offset) {
  return static_cast<std::int32_t>(frame::getFixed32(bytes.data() + offset));
}

}  // namespace

std::string decodeScr(std::string_view bytes, const std::string& name, frame::Warnings& warnings) {
  ScrShape shape = shapeOf(bytes.substr(0, 12), bytes.size(), name);
  if (shape.n1 + shape.n2 > kViewTableSize) {
    warnings.add(name, 0,
                 "holds " + std::to_string(shape.n1 + shape.n2) +
                     " view entries; ostrel builds at most " + std::to_string(kViewTableSize) +
                     ", so this text cannot be built again");
  }

  std::string text = "; SCR info decoded from " +
                     frame::safeText(frame::nameOf(name), 40, {kHeaderKeyword}, "an SCR file") +
                     ".\n"
                     "; Counts stand at column 24, entry fields at column 33; the first\n"
                     "; character of a line is column 0. Lines without a value are skipped\n"
                     "; by position: keep the number of lines in every block.\n";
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
      text += "View " + std::to_string(view) + ", entry " + std::to_string(entry) + "\n\n";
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
  frame::File file = frame::File::openForReading(path);
  std::uint64_t size = file.size();
  std::string bytes(12, '\0');
  bytes.resize(file.readFully(bytes.data(), bytes.size()));
  if (bytes.size() > size || (bytes.size() < 12 && bytes.size() != size))
    frame::changedWhileRead(path);
  shapeOf(bytes, size, path);  // refuse a bad length before reading it all
  std::size_t front = bytes.size();
  bytes.resize(static_cast<std::size_t>(size));
  file.readExactly(bytes.data() + front, bytes.size() - front);
  char more;
  if (file.read(&more, 1) != 0)
    frame::changedWhileRead(path);  // it grew behind what its length said
  return decodeScr(bytes, path, warnings);
}

}  // namespace ostrel
