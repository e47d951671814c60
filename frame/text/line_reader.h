// Reads an info file as DOS text from a byte source (a file, or memory):
// hands it out one line at a time, in pieces of at most 79 characters,
// numbered as an editor numbers its lines; refuses, with a Failure, what
// is no info file (UTF-16 text, NUL bytes, old Mac line ends). Also the
// keyword test that finds a line; the numbers at the columns of a line are
// read by column_number.h.
#ifndef FRAME_TEXT_LINE_READER_H_
#define FRAME_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/diagnostic.h"

namespace frame {

// Where the reader's bytes come from: a file, or memory in tests and fuzzers.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes into `buffer`; returns 0 only at the end. Throws
  // frame::Failure when the source cannot be read.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
};

// A source over bytes held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t n) override;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// One piece of a line, as handed out by LineReader::readLine().
struct Line {
  std::string_view text;  // valid until the next readLine(); ends in '\n' if the line did
  LineNumber number = 0;  // 1-based line of the file the piece stands on
};

// What is not an info file is refused, throwing Failure:
// - UTF-16 text: a file that starts with a UTF-16 byte-order mark (FF FE or
//   FE FF), or whose first block, or the bytes from its first NUL on, hold
//   NULs as UTF-16 text does (nearly all at odd offsets or all at even
//   ones), whatever the letters around them;
// - a file that holds other NUL bytes in the part that is read ("not a text
//   file");
// - a file whose lines end in CR alone (old Mac line ends): found when a
//   piece with no newline lost a CR before the first newline of the file,
//   and no newline follows in the rest of the block either, or when the
//   file holds nothing but CRs (empty lines, however many). A stray CR in
//   a file of CR LF or LF lines is dropped as any CR is.
class LineReader {
 public:
  static constexpr std::size_t kMaxPiece = 79;
  // The bytes read from the source at a time (fewer where it delivers fewer).
  static constexpr std::size_t kBlockSize = std::size_t{32} * 1024;

  // How lines are read. kTake: plain lines are handed out where they stand
  // in the block, skipped in place, and told right at a glance by the
  // readers over this one. kNone, the reference mode: every line takes the
  // full way (collected byte by byte, explained in full), which reads the
  // same by definition; the tests and fuzzers compare the two.
  enum class Shortcuts { kTake, kNone };

  // Reads `source`; `name` is the file name used in diagnostics.
  LineReader(std::unique_ptr<ByteSource> source, std::string name,
             Shortcuts shortcuts = Shortcuts::kTake);

  // Opens the info file `path` for reading. Throws frame::Failure when it
  // cannot be opened as a regular file.
  static LineReader open(const std::string& path);
  // A reader over `text`, named `name` in diagnostics.
  static LineReader fromText(std::string text, std::string name,
                             Shortcuts shortcuts = Shortcuts::kTake);

  // Stores the next piece in `line` and returns true, or returns false at
  // the end of the file and leaves `line` as it was. DOS text, as read here
  // on every platform:
  // - every carriage return (0x0D) is dropped, wherever it stands, so CR LF
  //   and LF line ends read alike;
  // - the first 0x1A (Ctrl-Z) ends the file; nothing behind it is read;
  // - a newline (0x0A) ends a line, and stays as its last character;
  // - a UTF-8 byte-order mark (EF BB BF) at the very start is skipped, so
  //   line 1's columns count from the character after it; everywhere else
  //   the bytes are read as they are.
  // A line longer than kMaxPiece comes as its first 79 characters, then the
  // next 79, and so on, the newline belonging to the last piece; each piece
  // counts as one line for the layouts, and a line of exactly 79 characters
  // comes as two, the second being its newline alone. A last line without a
  // newline is handed out as it is. Line numbers are those of the file as
  // an editor shows them (a 100-character line is one line there, though
  // two pieces here).
  bool readLine(Line& line);

  // Reads pieces until one contains `keyword` (see hasKeyword()) and stores
  // it in `line`; returns false if the file ends first. The same as calling
  // readLine() and testing each piece, but lines that cannot hold the
  // keyword are skipped where they stand in the block, without being cut
  // into pieces.
  bool findLine(std::string_view keyword, Line& line);

  // Reads the next piece, as readLine() does, but first skips in place the
  // whole lines that cannot hold any of `keywords`, in any letter case: a
  // line is looked at only where the first two letters of one stand, in
  // either case. For a reader that must see every line that holds a
  // keyword, typed as it should be or not. With more than four keywords, or
  // an empty one, nothing is skipped.
  bool readLineNear(const std::vector<std::string_view>& keywords, Line& line);

  // From now on, NUL bytes are handed out like any other byte (for a look at
  // the rest of a file whose layout has been read).
  void acceptAnyBytes() { refuseNul_ = false; }

  // False in the reference mode (Shortcuts::kNone).
  bool shortcuts() const { return shortcuts_; }

  // The line number the next piece would stand on; past the end, the line
  // behind the last one.
  LineNumber nextLineNumber() const { return lineNumber_; }

  const std::string& name() const { return name_; }

  // Releases the source (closes the file).
  void close() { source_.reset(); }

 private:
  bool fill();
  void keepLastPiece();
  // Makes the block hold at least `want` bytes from pos_ on (at most a
  // block), or all that is left of the file: the bytes in front of pos_,
  // read already, make room.
  void lookAhead(std::size_t want);
  // True when a newline follows pos_ in the rest of the block (topped up),
  // before a 0x1A.
  bool newlineAhead();
  bool takeInPlace(Line& line);
  void skipPlainLines(const std::string_view* keywords, std::size_t n, bool anyCase);
  void handOut(std::string_view piece, Line& line);
  void startOfFile();
  [[noreturn]] void refuseUtf16() const;
  [[noreturn]] void refuseNul(std::size_t at);
  [[noreturn]] void refuseOldMacText() const;

  std::unique_ptr<ByteSource> source_;
  std::string name_;
  std::unique_ptr<char[]> block_;  // kBlockSize bytes, left as the source fills them
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The bytes of the block from pos_ up to here hold no byte that ends a
  // piece early (a CR but that of a CR LF, a NUL, a 0x1A): their lines are
  // handed out in place without a look at each byte. 0 once the block moves.
  std::size_t plainUntil_ = 0;
  bool ended_ = false;     // the source is exhausted, or a 0x1A was read
  std::string piece_;      // the last piece collected byte by byte
  std::string scratch_;    // the piece being collected
  std::string_view last_;  // the piece last handed out: in block_ or in piece_
  LineNumber lineNumber_ = 1;
  bool atLineStart_ = true;
  bool atFileStart_ = true;
  bool refuseNul_ = true;
  bool sawNewline_ = false;  // a piece ending in a newline was handed out or skipped
  bool droppedCr_ = false;   // a CR was dropped in a piece collected byte by byte
  bool shortcuts_ = true;
};

// True when `keyword` occurs in `line` as an exact, case-sensitive substring.
bool hasKeyword(std::string_view line, std::string_view keyword);

}  // namespace frame

#endif  // FRAME_TEXT_LINE_READER_H_
