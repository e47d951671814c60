// Walks a fixed-column info layout: lines skipped by count, value lines read
// at a known column, with the diagnostics both info formats share.
//
// A value line that the layout needs but that the file does not have is an
// error naming the line where it should stand; a skipped line that is
// missing is not (the file may well end without a last filler line). A value
// line with no number at its column reads as 0, and a number too large for 32
// bits wraps; both are accepted with a warning.
#ifndef FRAME_LAYOUT_READER_H_
#define FRAME_LAYOUT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/diagnostic.h"
#include "frame/line_reader.h"

namespace frame {

struct Field {
  std::int32_t value = 0;
  long line = 0;  // where it stood
};

class LayoutReader {
 public:
  LayoutReader(LineReader& reader, Warnings& warnings) : reader_(reader), warnings_(warnings) {}

  // The next piece, or false at the end of the file.
  bool next(Line& line) { return reader_.readLine(line); }

  // Skips `count` lines, stopping quietly at the end of the file.
  void skip(int count = 1);

  // Reads the next line and takes the value of `what` at `column`. Throws
  // Failure ("the file ends before <what>") when there is no next line.
  Field value(std::size_t column, const std::string& what);

  // Takes the value of `what` at `column` of a line already read.
  Field valueOf(const Line& line, std::size_t column, const std::string& what);

  const std::string& file() const { return reader_.name(); }

 private:
  LineReader& reader_;
  Warnings& warnings_;
  Line line_;
};

// A count as read, and as the unsigned number it counts as when that differs:
// "51", "-1 (4294967295 as a count)".
std::string countText(std::int32_t count);

}  // namespace frame

#endif  // FRAME_LAYOUT_READER_H_
