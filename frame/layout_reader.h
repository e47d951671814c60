// Walks a fixed-column info layout: lines skipped by count, value lines read
// at a known column, with the diagnostics both info formats share.
//
// A value line that the layout needs but that the file does not have is an
// error naming the line where it should stand; a skipped line that is
// missing is not (the file may well end without a last filler line).
//
// Everything else is accepted, with a warning at the line that holds the
// likely mistake. A warning says first what was read, then the one fix
// ("field 1 of entry 1 of view 1 is read as 20, not 120: add one space
// before 120"). The warnings never change a value; each value line gets at
// most one, for the first of:
// - a tab in front of the value column that changes what is read from what
//   an editor shows there (tab stops every 8 columns): a tab is one
//   character here, however wide the editor shows it;
// - letters of more than one byte (UTF-8) in front of the column that
//   change what is read from what stands at that column on screen;
// - a number that starts before the value column, so that only its right
//   part is read (its sign, or some of its digits);
// - digits followed by ',' or '.' and more digits ("4,500" reads as 4);
// - a sign with a space behind it ("- 12"), or a minus sign that is not the
//   ASCII '-' (U+2212 or the dash U+2013, as word processors write it);
// - no number at the column (read as 0), naming the number that stands
//   left of it where one does;
// - a number that does not fit in 32 bits (it wraps around).
// Every line the layout counts that is 79 characters or longer gets a
// warning too: it counts as several lines and moves every line below it. That
// warning goes in front of the ones its line's pieces caused.
//
// A skipped line of a block that holds a number at the block's value column
// is where the lines start to be read one off: the first such line of a file
// gets a warning saying that a line above it is missing or extra.
//
// Columns in messages are those an editor's status bar shows ("Col 34" for
// column 33): characters from 1, where a line that is valid UTF-8 counts a
// letter of several bytes as one.
#ifndef FRAME_LAYOUT_READER_H_
#define FRAME_LAYOUT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/diagnostic.h"
#include "frame/line_reader.h"

namespace frame {

struct Field {
  std::int32_t value = 0;
  LineNumber line = 0;  // where it stood
};

class LayoutReader {
 public:
  LayoutReader(LineReader& reader, Warnings& warnings)
      : reader_(reader), warnings_(warnings), firstWarning_(warnings.size()) {
    physical_.reserve(kLooked);
  }

  // The first piece from here on that holds `keyword`, or false at the end of
  // the file. The pieces of its line in front of it count as its line's
  // pieces; the lines before it are not counted.
  bool find(std::string_view keyword, Line& line);

  // The next piece, or false at the end of the file.
  bool next(Line& line);

  // Skips `count` lines, stopping quietly at the end of the file.
  void skip(int count = 1);

  // Reads the next line into `line` as a skipped line of `block` ("entry 2
  // of view 1"), whose values stand at `column`; false at the end of the
  // file. A number at `column` there gets the warning that the lines are
  // read one off, once per file.
  bool skipped(Line& line, std::size_t column, const std::string& block);

  // Whether lines were read one off somewhere: a skipped line that held a
  // number, or a line counted as several.
  bool moved() const { return shiftWarned_ || longWarned_; }

  // Reads the next line and takes the value of `what` at `column`. Throws
  // Failure ("the file ends before <what>") when there is no next line.
  Field value(std::size_t column, const std::string& what);

  // The same, for a value line that must not open the next block: a line
  // that holds `opener`, a number at `openerColumn` and none at `column`
  // gets `message` as its warning (the block ended early and took in the
  // next one's first line).
  Field valueNotOpening(std::size_t column, const std::string& what, std::string_view opener,
                        std::size_t openerColumn, const std::string& message);

  // Takes the value of `what` at `column` of a line already read.
  Field valueOf(const Line& line, std::size_t column, const std::string& what);

  // Looks out for `keyword` where it would be missed: in other letter case,
  // or split across two pieces of a line of 79 characters or more.
  void watch(std::string_view keyword) { watched_.push_back({std::string(keyword), 0, false}); }

  // The first line where the watched `keyword` stood but was missed; 0 when
  // none did. `split` tells the reason.
  struct Miss {
    LineNumber line = 0;
    bool split = false;  // by the line length; otherwise in other letter case
  };
  Miss missed(std::string_view keyword) const;

  // The warning for a watched `keyword` that no line holds: at the line
  // where it was missed, if one was, saying why; `consequence` says what
  // the file gets without it ("so no camera is written").
  void warnMissing(std::string_view keyword, const std::string& consequence);

  // The layout has been read: a long line whose pieces were being counted
  // gets its warning now, and the warnings of this file are put in the
  // order of their lines (those about the file as a whole last).
  void finish();

  const std::string& file() const { return reader_.name(); }

 private:
  void count(const Line& line);
  void observe(const Line& line);
  void endLine();
  void endPhysicalLine();

  LineReader& reader_;
  Warnings& warnings_;
  std::size_t firstWarning_;  // the first of this file's warnings
  Line line_;
  bool shiftWarned_ = false;
  bool longWarned_ = false;

  // The line whose pieces are being counted.
  struct LongLine {
    bool open = false;
    LineNumber number = 0;
    int pieces = 0;
    std::size_t chars = 0;     // without its newline
    std::size_t trailing = 0;  // spaces and tabs at its end
    bool tabs = false;         // some of them tabs
    std::size_t mark = 0;      // where its warning goes in the list

    // Counts `body`, the next piece of the line without its newline.
    void add(std::string_view body);
  } long_;

  // The line whose pieces are being looked at for watched keywords.
  struct Watched {
    std::string keyword;
    LineNumber line;
    bool split;
  };
  std::vector<Watched> watched_;
  static constexpr std::size_t kLooked = 1024;  // a keyword stands near the start of its line
  std::string physical_;  // the text of the line so far (its first kLooked bytes)
  LineNumber physicalNumber_ = 0;
  int physicalPieces_ = 0;
  std::vector<bool> inPiece_;  // per watched keyword: found in a piece of it
};

// "Col 34": where byte `column` of `line` stands as an editor counts it.
std::string columnText(std::string_view line, std::size_t column);

// A count as read, and as the unsigned number it counts as when that differs:
// "51", "-1 (4294967295 as a count)".
std::string countText(std::int32_t count);

}  // namespace frame

#endif  // FRAME_LAYOUT_READER_H_
