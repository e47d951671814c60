// Reads a fixed-column info layout from a LineReader: lines skipped by
// count, values read at known columns, lines found by keyword. Returns each
// value as read (Field); a warning never changes one. A value line that the
// file lacks is a Failure at the line where it should stand; anything else
// is accepted, with a warning at the line that holds the likely mistake: at
// most one per value line (see valueOf()), and one for the first sign that
// the lines below a line missing or extra are read one off (a shift). The
// warnings of a file go to the run's list, in the order of their lines,
// when its reading ends.
#ifndef FRAME_TEXT_LAYOUT_READER_H_
#define FRAME_TEXT_LAYOUT_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/column_number.h"
#include "frame/text/line_reader.h"
#include "frame/text/value_mistakes.h"  // columnText(), for the callers

namespace frame {

struct Field {
  std::int32_t value = 0;
  LineNumber line = 0;      // where it stood
  bool warned = false;      // its line got a warning
  std::int32_t opened = 0;  // valueNotOpening(): the number of the block it fell on
};

class LayoutReader {
 public:
  // The warnings go to `warnings`, behind those it holds.
  LayoutReader(LineReader& reader, Warnings& warnings) : reader_(reader), warnings_(warnings) {
    physical_.reserve(kLooked);
  }
  // A reading that a failure stopped hands over what it found so far, in
  // the order found.
  ~LayoutReader();
  LayoutReader(const LayoutReader&) = delete;
  LayoutReader& operator=(const LayoutReader&) = delete;

  // The first piece from here on that holds `keyword`, or false at the end of
  // the file. The pieces of its line in front of it count as its line's
  // pieces; the lines before it are not counted.
  bool find(std::string_view keyword, Line& line);

  // The next piece, or false at the end of the file. A line of 79
  // characters or more comes in pieces (see LineReader), each read as a
  // line of the layout: when a piece behind its first is, every line below
  // moves, and the line gets a warning that says why, in front of those its
  // pieces caused.
  bool next(Line& line);

  // The next piece for a scan that tests lines for keywords: not a line of
  // the layout, so a long line read so moves nothing. False at the end.
  bool scan(Line& line);

  // Skips `count` lines, stopping quietly at the end of the file.
  void skip(int count = 1);

  // A block of the layout begins: `name` ("entry 2 of view 1") in messages,
  // read from line `start` on (0: from the next line).
  void beginBlock(const std::string& name, LineNumber start = 0);

  // The block begun last has been read. Its fields' labels are held
  // against those of the first block: a label that stands one field off
  // there is a shift in one of the two (see compareLabels()).
  void endBlock();

  // Skips the next line as one of the block begun last, whose values stand
  // at `column`, and checks it: a number at `column` there is a sign of a
  // shift, which may be warned of. The line is left in `line`; false at the
  // end of the file.
  bool skipAndCheck(Line& line, std::size_t column);

  // A line that a scan read outside any block, where values stand at
  // `column`: a number there, behind a block, is a sign of a shift.
  void checkOutsideBlocks(const Line& line, std::size_t column);

  // Whether `text` holds a number at `column` behind the label of a value
  // line read, digits and all: a value line, wherever it stands.
  bool likeAValueLine(std::string_view text, std::size_t column) const;

  // Whether lines were read one off somewhere: a shift told, or a long line
  // whose pieces were read as several lines.
  bool moved() const { return shiftTold_ || longWarned_; }

  // Reads the next line and takes the value of `what` at `column`. Throws
  // Failure ("the file ends before <what>") when there is no next line.
  Field value(std::size_t column, const std::string& what);

  // The same, for a value line that must not open the next block: a line
  // that holds `opener`, a number at `openerColumn` and none at `column` is
  // a shift (the block ended early and took in the next one's first line);
  // the Field then tells that number as `opened`.
  Field valueNotOpening(std::size_t column, const std::string& what, std::string_view opener,
                        std::size_t openerColumn);

  // Takes the value of `what` at `column` of a line already read. A line
  // that shows a likely mistake gets one warning, which says what was read
  // and the one fix ("field 1 of entry 1 of view 1 is read as 20, not 120:
  // add one space before 120"), for the first of:
  // - a number that an editor shows at the column, or that stands left of
  //   it, behind a tab that the editor shows wider than one character (tab
  //   stops every 8 columns): a tab is one character here, and the fix
  //   replaces the tabs in front of the number with the spaces that put it
  //   at the column (a tab behind which the editor shows no number at the
  //   column moves nothing: the number read is the one written);
  // - a number that starts before the value column, so that only its right
  //   part is read (its sign, or some of its digits);
  // - a sign with a space behind it ("- 12"), or a minus sign that is not
  //   the ASCII '-' (U+2212 or the dash U+2013, as word processors write it);
  // - digits followed by ',' or '.' and more digits ("4,500" reads as 4);
  // - letters of more than one byte (UTF-8) in front of the column that
  //   change what is read from what stands at that column on screen (after
  //   the separator and the sign: their fix is the one that reads the
  //   number written);
  // - no number at the column (read as 0), naming the number that stands
  //   left of it where one does, else the spaces that reach the column;
  // - a number that does not fit in 32 bits (it wraps around).
  // A value line without a number may instead be a sign of a shift: on a
  // line that is not a field line of the block (empty, a separator, a line
  // like those the blocks skip, or a comment that starts with neither a
  // letter nor a digit and looks like no value line), it is one by itself.
  Field valueOf(const Line& line, std::size_t column, const std::string& what);

  // Looks out for `keyword` where it would be missed: in other letter case,
  // or split across two pieces of a line of 79 characters or more.
  void lookOutFor(std::string_view keyword) {
    lookedFor_.push_back({std::string(keyword), 0, false});
  }

  // The first line where the `keyword` looked out for stood but was missed; 0 when
  // none did. `split` tells the reason.
  struct Miss {
    LineNumber line = 0;
    bool split = false;  // by the line length; otherwise in other letter case
  };
  Miss missed(std::string_view keyword) const;

  // The warning for a `keyword` looked out for that no line holds: at the line
  // where it was missed, if one was, saying why; `consequence` says what
  // the file gets without it ("so no camera is written").
  void warnMissing(std::string_view keyword, const std::string& consequence);

  // A warning of the caller's about `line` (0: the file as a whole), told
  // with the reader's own.
  void warn(LineNumber line, std::string message);

  // The layout has been read: a long line whose pieces were being counted
  // gets its warning now, and a sign of a shift that waits for another is
  // told alone. The caller may warn on.
  void endReading();

  // Ends the reading, and hands the warnings of this file over in the order
  // of their lines (those about the file as a whole last).
  void finish();

  // Throws Failure(file(), line, message) for a `line` that is the error
  // itself: its warnings are left out, the others handed over as finish()
  // does.
  [[noreturn]] void fail(LineNumber line, const std::string& message);

  const std::string& file() const { return reader_.name(); }

 private:
  // A sign of a shift, with the warning it gets as one, and alone.
  struct Sign {
    LineNumber line = 0;
    std::string shift;      // the warning, as the first sign of a shift
    std::string alone;      // the warning when no other sign joins it ("" for none)
    bool strong = false;    // a shift by itself
    bool noNumber = false;  // a value line without a number
    int block = -1;
  };
  // valueOf() for the value `r` read at `column` of `line`.
  Field valueOf(const Line& line, std::size_t column, const std::string& what,
                const ColumnReading& r);
  void sign(Sign s);
  // The labels of a block's value lines, in the order of its fields ("" for
  // a line whose number was not read as written), with their lines and
  // names: what the blocks of a layout repeat.
  struct Labels {
    std::vector<std::string> raw;  // the text in front of the number
    std::vector<LineNumber> lines;
    std::vector<std::string> whats;
    std::size_t count = 0;
    std::string name;  // of the block
    LineNumber start = 0;
  };
  // A value line of the block being read; its label is set by valueRead().
  void slot(const Line& line, const std::string& what);
  void compareLabels();
  // A shift told from the labels: `what` of block `in` falls on `on`.
  void labelShift(const Labels& in, std::size_t field, const std::string& on);
  void settle();  // the sign waiting for another is told alone
  // ": a line above is missing or extra (entry 2 of view 1 is read from
  // line 16 on)"
  std::string shiftText() const;
  static std::string shiftText(const std::string& block, LineNumber start);
  // "an empty line", "a separator line", ...: what a value line without a
  // number is when it is a shift by itself; "" when it is not.
  // A comment is told from a value line by the labels before `column`.
  std::string kindOf(std::string_view text, std::size_t column) const;
  // What a value read whole leaves behind, on the fast path and the full
  // one alike: its `label`, unless among the last few of `recent`, is a new
  // value label (below).
  struct Recent;
  void valueRead(const Line& line, std::string_view label, const std::string& what, Recent& recent);
  // The label in front of a value read on `line`, not among the last few:
  // remembered as it is and as a shape, or a sign of a shift when only
  // skipped lines had its look.
  void newValueLabel(const Line& line, std::string_view label, const std::string& what);

  // A warning found, kept until the reading ends.
  struct Found {
    Diagnostic warning;
    LineNumber reading;  // the line being read when it was found
    bool cause;          // a long line's warning: in front of what its pieces caused
  };
  void tell(LineNumber line, std::string message, bool cause = false);
  // Hands the warnings found over in the order of their lines (those of a
  // line in the order found), but those at `leftOut`.
  void handOver(LineNumber leftOut = -1);

  bool read(Line& line, bool counted);
  void count(const Line& line, bool counted = true);
  void observe(const Line& line);
  void endLine();
  void endPhysicalLine();

  LineReader& reader_;
  Warnings& warnings_;
  std::vector<Found> found_;
  LineNumber reading_ = 0;  // the line of the piece read last
  bool handedOver_ = false;
  Line line_;
  bool shiftTold_ = false;  // by a warning, or by a long line that moves the rest
  bool longWarned_ = false;
  bool hasPending_ = false;
  Sign pending_;    // a sign that waits for another
  int block_ = -1;  // the block begun last, counted from 0
  bool inBlock_ = false;
  std::string blockName_;
  LineNumber blockStart_ = 0;
  // The labels of the value lines read with a number, and the skipped lines
  // without one, digits masked: what a line out of place is told by.
  std::vector<std::string> valueShapes_, skippedShapes_;
  std::vector<std::string> valueLabels_;    // the value lines' labels, digits kept
  std::vector<std::string> skippedLabels_;  // skipped lines' with a number, digits kept
  Labels first_, current_;                  // the first block's value labels, and this block's
  int agreeing_ = 0;                        // blocks whose labels are all the first block's
  std::string repeat_;                      // the value line read last
  int repeatBlock_ = -1;                    // in this block
  // The last texts whose shapes were remembered: a block's lines come back
  // to the same few, whose shapes are not made again. Room for more than
  // the labels of one block (a CAM camera has nine), which come back in
  // every block.
  struct Recent {
    std::array<std::string, 16> texts;
    std::size_t next = 0;
    mutable std::size_t last = 0;  // the one seen last
    bool seen(std::string_view text) const {
      // The one seen last first: a block's lines mostly repeat the line above.
      const std::string& t = texts[last];
      return (t.size() == text.size() && std::string_view(t) == text) || seenBefore(text);
    }
    bool seenBefore(std::string_view text) const;
    void add(std::string_view text);  // in place of the oldest
    // True when `text` is one of them; otherwise it becomes one.
    bool seenOrAdded(std::string_view text);
  };
  Recent recentPrefixes_;  // the labels of value lines read with a number
  Recent recentPlain_;     // those that were ASCII without tabs, too
  Recent recentSkipped_;   // the skipped lines without a number

  // The line whose pieces are being counted.
  struct LongLine {
    bool open = false;
    LineNumber number = 0;
    int pieces = 0;
    std::size_t chars = 0;     // without its newline
    std::size_t trailing = 0;  // spaces and tabs at its end
    bool tabs = false;         // some of them tabs
    bool moved = false;        // a piece behind its first was read as a line of the layout

    // Counts `body`, the next piece of the line without its newline.
    void add(std::string_view body);
  } long_;

  // The line whose pieces are being looked at for the keywords looked out for.
  struct LookOut {
    std::string keyword;
    LineNumber line;
    bool split;
  };
  std::vector<LookOut> lookedFor_;
  static constexpr std::size_t kLooked = 1024;  // a keyword stands near the start of its line
  std::string physical_;  // the text of the line so far (its first kLooked bytes)
  LineNumber physicalNumber_ = 0;
  int physicalPieces_ = 0;
  std::vector<bool> inPiece_;  // per keyword looked out for: found in a piece of it
};

// A count as read, and as the unsigned number it counts as when that differs:
// "51", "-1 (4294967295 as a count)".
std::string countText(std::int32_t count);

}  // namespace frame

#endif  // FRAME_TEXT_LAYOUT_READER_H_
