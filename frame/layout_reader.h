// Walks a fixed-column info layout: lines skipped by count, value lines read
// at a known column, with the diagnostics both info formats share.
//
// A value line that the layout needs but that the file does not have is an
// error naming the line where it should stand; a skipped line that is
// missing is not (the file may well end without a last filler line).
//
// Everything else is accepted, with a warning at the line that holds the
// likely mistake, saying what was read and what to do. The warnings never
// change a value; each value line gets at most one, for the first of:
// - a tab in front of the value column (a tab is one character here, however
//   wide the editor shows it);
// - a number that starts before the value column, so that only its right
//   part is read;
// - digits followed by ',' or '.' and more digits ("4,500" reads as 4);
// - no number at the column (read as 0);
// - a number that does not fit in 32 bits (it wraps around).
// Every line the layout counts that is 79 characters or longer gets a
// warning too: it counts as several lines and moves every line below it. That
// warning goes in front of the ones its line's pieces caused.
//
// Messages name a column both ways: column 33 is the 34th character of the
// line, which is what an editor's status bar shows.
#ifndef FRAME_LAYOUT_READER_H_
#define FRAME_LAYOUT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/diagnostic.h"
#include "frame/line_reader.h"

namespace frame {

struct Field {
  std::int32_t value = 0;
  LineNumber line = 0;  // where it stood
};

class LayoutReader {
 public:
  LayoutReader(LineReader& reader, Warnings& warnings) : reader_(reader), warnings_(warnings) {}

  // The first piece from here on that holds `keyword`, or false at the end of
  // the file (LineReader::findLine()). Pieces before it are not counted.
  bool find(std::string_view keyword, Line& line);

  // The next piece, or false at the end of the file.
  bool next(Line& line);

  // Skips `count` lines, stopping quietly at the end of the file.
  void skip(int count = 1);

  // Reads the next line and takes the value of `what` at `column`. Throws
  // Failure ("the file ends before <what>") when there is no next line.
  Field value(std::size_t column, const std::string& what);

  // Takes the value of `what` at `column` of a line already read.
  Field valueOf(const Line& line, std::size_t column, const std::string& what);

  // The layout has been read: a long line whose pieces were being counted
  // gets its warning now.
  void finish() { endLine(); }

  const std::string& file() const { return reader_.name(); }

 private:
  void count(const Line& line);
  void endLine();

  LineReader& reader_;
  Warnings& warnings_;
  Line line_;

  // The line whose pieces are being counted.
  struct LongLine {
    bool open = false;
    LineNumber number = 0;
    int pieces = 0;
    std::size_t chars = 0;     // without its newline
    std::size_t trailing = 0;  // spaces and tabs at its end
    std::size_t mark = 0;      // where its warning goes in the list
  } long_;
};

// "1st", "2nd", "3rd", "4th", "11th", "21st", ...
std::string ordinal(std::size_t n);

// "column 33 (the 34th character)"
std::string columnText(std::size_t column);

// A count as read, and as the unsigned number it counts as when that differs:
// "51", "-1 (4294967295 as a count)".
std::string countText(std::int32_t count);

}  // namespace frame

#endif  // FRAME_LAYOUT_READER_H_
