/*
 * Holds both directions of the binary layout: scrShape() reads the counts and checks them against
 * the file's length, and encodeScr() writes the counts and entries. Both must agree on when the
 * second count is present, or built files would be refused when read back.
 */
#include "ostrel/scr_file.h"

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "frame/binary/binary_reader.h"

namespace ostrel {

ScrShape scrShape(std::string_view front, std::uint64_t size, const std::string& name) {
  if (size < 8 || front.size() < 8) {
    throw frame::Failure(name,
                         frame::lengthText(size) + "; an SCR file starts with 8 bytes of counts");
  }
  ScrShape shape;
  shape.viewCount = frame::getFixed32(front.data());
  shape.n1 = frame::getFixed32(front.data() + 4);
  // Compared unsigned, so a stored -1 also means two views. With one view, n2 stays 0 and the
  // header 8 bytes.
  shape.twoViews = shape.viewCount >= 2;
  if (shape.twoViews) {
    if (size < 12 || front.size() < 12) {
      throw frame::Failure(name, frame::lengthText(size) +
                                     "; with two views an SCR file starts with 12 bytes of counts");
    }
    shape.n2 = frame::getFixed32(front.data() + 8);
    shape.headerBytes = 12;
  }
  // The 64-bit sum cannot overflow, even with both counts at their 32-bit maximum. View count 1
  // and n1 = 2 need exactly 8 + 16 * 2 = 40 bytes.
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

std::string encodeScr(const ScrInfo& info) {
  std::string out;
  out.reserve(12 + 16 * info.entries());
  frame::putFixed32(out, info.viewCount);
  frame::putFixed32(out, info.entryCount[0]);
  if (info.twoViews()) frame::putFixed32(out, info.entryCount[1]);
  // View 2's entries stand directly behind view 1's in the table, so one pass writes both in file
  // order.
  for (std::size_t i = 0; i < info.entries(); ++i) {
    for (std::int32_t field : info.table[i].field) frame::putFixed32(out, field);
  }
  return out;
}

}  // namespace ostrel
