#include "frame/text/layout_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/base/ascii.h"
#include "frame/text/column_number.h"
#include "frame/text/value_mistakes.h"

namespace frame {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text of the line without its newline.
std::string_view bodyOf(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The line `text` with runs of blanks as one space, without blanks around,
// and with runs of digits as '#' unless `keepDigits`: "  field 3   :" and
// "  field 4 :" look alike; as labels, "field 3 :" and "field 4 :".
std::string shapeOf(std::string_view text, bool keepDigits = false) {
  std::string shape;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') break;
    if (isBlank(c) || c == '\r') {
      if (!shape.empty() && shape.back() != ' ') shape += ' ';
    } else if (isDigit(c) && !keepDigits) {
      if (shape.empty() || shape.back() != '#') shape += '#';
    } else {
      shape += c;
    }
  }
  if (!shape.empty() && shape.back() == ' ') shape.pop_back();
  return shape;
}

bool holds(const std::vector<std::string>& shapes, const std::string& shape) {
  return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
}

void remember(std::vector<std::string>& shapes, std::string shape) {
  constexpr std::size_t kShapes = 32;  // a layout has a few kinds of line
  if (!shape.empty() && shapes.size() < kShapes && !holds(shapes, shape)) {
    shapes.push_back(std::move(shape));
  }
}

// True when `line` starts (behind blanks) with `keyword` in other letter
// case: a header typed so, not a comment that mentions its words.
bool startsAsKeyword(std::string_view line, std::string_view keyword) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  return equalNoCase(line.substr(i, keyword.size()), keyword);
}

}  // namespace

bool LayoutReader::read(Line& line, bool counted) {
  if (!reader_.readLine(line)) {
    endLine();
    endPhysicalLine();
    return false;
  }
  reading_ = line.number;
  count(line, counted);
  return true;
}

bool LayoutReader::next(Line& line) { return read(line, true); }

bool LayoutReader::scan(Line& line) { return read(line, false); }

bool LayoutReader::find(std::string_view keyword, Line& line) {
  // The lines that hold neither the keyword nor one looked out for, in any
  // letter case, are neither counted nor looked at: they are skipped where
  // they stand.
  std::vector<std::string_view> near = {keyword};
  for (const LookOut& w : lookedFor_) {
    if (w.keyword != keyword) near.push_back(w.keyword);
  }
  LongLine before;  // the pieces of the line read in front of the one found
  while (reader_.readLineNear(near, line)) {
    reading_ = line.number;
    if (!before.open || before.number != line.number) before = LongLine{true, line.number};
    if (hasKeyword(line.text, keyword)) {
      long_ = before;
      count(line);  // and observed there
      return true;
    }
    observe(line);
    before.add(bodyOf(line.text));
  }
  endPhysicalLine();
  return false;
}

void LayoutReader::skip(int count) {
  for (int i = 0; i < count; ++i) {
    if (!next(line_)) return;
  }
}

void LayoutReader::beginBlock(const std::string& name, LineNumber start) {
  ++block_;
  inBlock_ = true;
  // A sign that no other joined in its reach is told alone.
  if (hasPending_ && block_ > pending_.block + (pending_.noNumber ? 1 : 0)) settle();
  blockName_ = name;
  blockStart_ = start != 0 ? start : reader_.nextLineNumber();
  current_.count = 0;
}

void LayoutReader::slot(const Line& line, const std::string& what) {
  if (!inBlock_) return;
  Labels& l = current_;
  if (l.count == l.raw.size()) {
    l.raw.emplace_back();
    l.lines.emplace_back();
    l.whats.emplace_back();
  }
  l.raw[l.count].clear();
  l.lines[l.count] = line.number;
  l.whats[l.count].assign(what);
  ++l.count;
}

void LayoutReader::endBlock() {
  inBlock_ = false;
  current_.name.assign(blockName_);
  current_.start = blockStart_;
  if (block_ == 0) {
    std::swap(first_, current_);
  } else if (!shiftTold_) {
    compareLabels();
  }
}

// The blocks of a layout repeat their labels field by field. Where this
// block's labels part from the first block's, and one of the two holds from
// there on the other's label of the next field, that one is read a line
// early: a line is missing in it, or the other has one extra (told apart by
// the field's label that the other lacks, unless a block agreed with the
// first already, which is then taken as right). A last field alone whose
// label is the other's but for its digits is the line behind a block that
// lost one of its lines. Labels that differ otherwise are the modder's own:
// no sign.
void LayoutReader::compareLabels() {
  const Labels& r = first_;
  const Labels& c = current_;
  if (r.count != c.count || c.count == 0) return;
  auto known = [](const Labels& l, std::size_t i) { return !l.raw[i].empty(); };
  auto same = [&](const Labels& a, std::size_t i, const Labels& b, std::size_t j) {
    return known(a, i) && known(b, j) &&
           (a.raw[i] == b.raw[j] || shapeOf(a.raw[i], true) == shapeOf(b.raw[j], true));
  };
  auto foreign = [&](const Labels& a, std::size_t i, const Labels& b) {
    for (std::size_t j = 0; j < b.count; ++j) {
      if (same(a, i, b, j)) return false;
    }
    return known(a, i);
  };
  std::size_t f = 0;
  while (f < c.count && (!known(c, f) || !known(r, f) || same(c, f, r, f))) ++f;
  if (f == c.count) {
    ++agreeing_;
    return;
  }
  std::size_t next = f + 1;
  if (next < c.count && same(c, f, r, next) && !same(r, f, r, next)) {
    // The first block is trusted where another agreed with it already.
    if (agreeing_ == 0 && foreign(r, f, c)) {
      labelShift(r, f, "a line with a label that no field of " + c.name + " has");
    } else {
      labelShift(c, f, "a line with the label of " + r.whats[next]);
    }
  } else if (next < c.count && same(r, f, c, next) && !same(c, f, c, next)) {
    if (foreign(c, f, r)) {
      labelShift(c, f, "a line with a label that no field of " + r.name + " has");
    } else {
      labelShift(r, f, "a line with the label of " + c.whats[next]);
    }
  } else if (next == c.count) {
    // The last field alone: the one whose label is the other's nowhere
    // took in the line behind its block.
    // Where both are, this block's only where its label is the first's but
    // for its digits ("field 10" for "field 4"): a last field labelled in
    // the modder's own words ("n° 4", "zoom") is no shift, in any block.
    bool mine = foreign(c, f, r), theirs = foreign(r, f, c);
    if (theirs && !mine) {
      labelShift(r, f, "a line with a label that no field of " + c.name + " has");
    } else if (mine && (!theirs || shapeOf(c.raw[f]) == shapeOf(r.raw[f]))) {
      labelShift(c, f, "a line with a label that no field of " + r.name + " has");
    }
  }
}

void LayoutReader::labelShift(const Labels& in, std::size_t field, const std::string& on) {
  Sign s;
  s.line = in.lines[field];
  s.block = block_;
  s.strong = true;
  s.shift = in.whats[field] + " falls on " + on + shiftText(in.name, in.start);
  sign(std::move(s));
}

bool LayoutReader::skipAndCheck(Line& line, std::size_t column) {
  if (!next(line)) return false;
  ColumnReading r = readColumn(line.text, column);
  if (!r.hasDigits) {
    if (!recentSkipped_.seenOrAdded(line.text)) remember(skippedShapes_, shapeOf(line.text));
    return true;
  }
  Sign s;
  s.line = line.number;
  s.block = block_;
  // Alone, only a label that a value line had, digits and all, tells a
  // value line out of place: a skipped line that differs from one in its
  // digits alone ("field 5" among the fields 1 to 4) is a label of its own.
  std::string_view label = line.text.substr(0, r.start);
  s.strong = holds(valueLabels_, shapeOf(label, true));
  if (!s.strong) remember(skippedLabels_, shapeOf(label, true));
  s.shift = "a line that " + blockName_ + " skips holds a number" + shiftText();
  sign(std::move(s));
  return true;
}

void LayoutReader::checkOutsideBlocks(const Line& line, std::size_t column) {
  if (block_ < 0) return;  // no block above it
  ColumnReading r = readColumn(line.text, column);
  if (!r.hasDigits) return;
  Sign s;
  s.line = line.number;
  s.block = block_;
  // A line like the value lines read, digits and all, is a field line
  // pushed out of the block above. One like them but for its digits is a
  // label of its own ("field 10" behind "field 1" to "9"); a block that
  // took in a line extra and pushed its "field 9" out is told by its
  // labels, against those of the blocks around it (see compareLabels()).
  std::string_view label = line.text.substr(0, r.start);
  s.strong = holds(valueLabels_, shapeOf(label, true));
  s.shift =
      "a line outside any block holds a number at " + columnText(line.text, column) + shiftText();
  sign(std::move(s));
}

bool LayoutReader::likeAValueLine(std::string_view text, std::size_t column) const {
  ColumnReading r = readColumn(text, column);
  // The label of a value line read, digits and all: one that differs from
  // theirs in its digits alone ("field 10" behind "field 1" to "4") is a
  // label of its own, as on a line that a block skips.
  return r.hasDigits && holds(valueLabels_, shapeOf(text.substr(0, r.start), true));
}

std::string LayoutReader::shiftText() const {
  if (inBlock_ || block_ >= 0) return shiftText(blockName_, blockStart_);
  return ": a line above is missing or extra";
}

std::string LayoutReader::shiftText(const std::string& block, LineNumber start) {
  return ": a line above is missing or extra (" + block + " is read from line " +
         std::to_string(start) + " on)";
}

// Shifts, a line missing or extra: the layout reads every line below it one
// off, and the file shows it by signs, each of which would otherwise get a
// warning of its own. The first sign of a shift gets the one warning, which
// names the shift and the line a block is read from; the signs after it get
// none. The signs:
// - a value line that falls on an empty line, a separator line (no letter or
//   digit), a line like those the blocks skip, or a line that opens a block:
//   a shift by itself;
// - a number at the value column of a line that a block skips, or of a line
//   outside any block behind one: a shift by itself when its label is that
//   of a value line read, digits and all, else only together with a value
//   line without a number in the same block;
// - a block whose value lines' labels stand one field off against the first
//   block's (see compareLabels()): a shift by itself;
// - a value line with no number at all: a shift only together with a
//   number out of place in its block or the next, else the warning that a
//   number is missing.
// A label that holds a number on a skipped line is thus no warning alone. A
// long line of which a piece behind its first is read as a line of the
// layout is a shift too, told by its own warning; one of which no piece but
// the first is read (a comment between blocks that a scan passes) moves
// nothing.
void LayoutReader::sign(Sign s) {
  if (shiftTold_) return;  // the shift told explains it
  if (hasPending_) {
    // A shift moves numbers: one line has a number where none belongs, and
    // another lacks one. Two of a kind are two mistakes, or none.
    bool moves = s.strong || s.noNumber != pending_.noNumber;
    if (s.block >= 0 && moves &&
        (s.block == pending_.block || (pending_.noNumber && s.block == pending_.block + 1))) {
      // Two signs of one shift: the first tells it.
      hasPending_ = false;
      tell(pending_.line, pending_.shift);
      shiftTold_ = true;
      return;
    }
    settle();
  }
  if (s.strong) {
    tell(s.line, s.shift);
    shiftTold_ = true;
  } else if (s.block < 0) {
    if (!s.alone.empty()) tell(s.line, s.alone);
  } else {
    pending_ = std::move(s);
    hasPending_ = true;
  }
}

void LayoutReader::settle() {
  if (!hasPending_) return;
  hasPending_ = false;
  if (!pending_.alone.empty()) tell(pending_.line, pending_.alone);
}

std::string LayoutReader::kindOf(std::string_view text, std::size_t column) const {
  text = bodyOf(text);
  if (text.find_first_not_of(" \t") == std::string_view::npos) return "an empty line";
  bool word = std::any_of(text.begin(), text.end(), [](char c) {
    return isDigit(c) || isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80;
  });
  if (!word) return "a separator line";
  if (holds(skippedShapes_, shapeOf(text))) return "a line like those that the blocks skip";
  // A comment: no label starts so, and no value line had its look.
  std::size_t first = text.find_first_not_of(" \t");
  char lead = text[first];
  bool letter = isDigit(lead) || (lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z') ||
                static_cast<unsigned char>(lead) >= 0x80;
  if (!letter && !holds(valueShapes_, shapeOf(text.substr(0, std::min(text.size(), column)))))
    return "a comment line";
  return "";
}

void LayoutReader::newValueLabel(const Line& line, std::string_view label,
                                 const std::string& what) {
  // A value whose label no value line had, but a skipped line that held a
  // number did ("; pit camera, height: 46"): the field took in a line that
  // a block skips.
  std::string shape = shapeOf(label), exact = shapeOf(label, true);
  bool comment = shape.rfind(';', 0) == 0;  // as the info files write their comments
  if (inBlock_ && !holds(valueShapes_, shape) && (comment || holds(skippedLabels_, exact))) {
    Sign s;
    s.line = line.number;
    s.block = block_;
    s.strong = true;
    s.shift = what + " falls on " +
              (comment ? "a comment line" : "a line like those that the blocks skip") + shiftText();
    sign(std::move(s));
    return;
  }
  remember(valueLabels_, std::move(exact));
  remember(valueShapes_, std::move(shape));
}

Field LayoutReader::value(std::size_t column, const std::string& what) {
  if (!next(line_)) {
    throw Failure::endsBefore(file(), reader_.nextLineNumber(), what);
  }
  return valueOf(line_, column, what);
}

Field LayoutReader::valueNotOpening(std::size_t column, const std::string& what,
                                    std::string_view opener, std::size_t openerColumn) {
  if (!next(line_)) {
    throw Failure::endsBefore(file(), reader_.nextLineNumber(), what);
  }
  // A line that opens a block: the keyword, its number, and no value. A
  // field line that merely mentions the word ("Camera height   250") is read
  // as the field it is, and so is any line with a value.
  ColumnReading r = readColumn(line_.text, column);
  if (r.hasDigits || !hasKeyword(line_.text, opener)) return valueOf(line_, column, what, r);
  ColumnReading number = readColumn(line_.text, openerColumn);
  if (!number.hasDigits) return valueOf(line_, column, what, r);
  slot(line_, what);
  Sign s;
  s.line = line_.number;
  s.block = block_;
  s.strong = true;
  s.shift = what + " falls on the line of " + lowerAscii(opener) + " " +
            std::to_string(number.value) + ", so that block is lost" + shiftText();
  sign(std::move(s));
  Field f{r.value, line_.number, true, number.value};
  return f;
}

Field LayoutReader::valueOf(const Line& line, std::size_t column, const std::string& what) {
  return valueOf(line, column, what, readColumn(line.text, column));
}

Field LayoutReader::valueOf(const Line& line, std::size_t column, const std::string& what,
                            const ColumnReading& r) {
  slot(line, what);
  // A value line that repeats the one above it, in the same block: a line
  // doubled, whose last field is then pushed out of the block. With a
  // number out of place in the block, or the next, that is the shift.
  if (inBlock_ && block_ == repeatBlock_ && line.text == repeat_) {
    Sign s;
    s.line = line.number;
    s.block = block_;
    s.noNumber = true;
    s.shift = what + " falls on a copy of the line above it" + shiftText();
    sign(std::move(s));
  }
  repeat_.assign(line.text);
  repeatBlock_ = inBlock_ ? block_ : -1;
  // Most value lines are plainly right, and are told so at a glance: the
  // number read whole, behind a label of ASCII without tabs. The labels of a
  // block's lines come back, and one seen lately is not looked at again.
  if (reader_.shortcuts() && readWhole(bodyOf(line.text), column, r)) {
    std::string_view label = line.text.substr(0, r.start);
    if (recentPlain_.seen(label) || asciiWithoutTabs(label)) {
      valueRead(line, label, what, recentPlain_);
      return Field{r.value, line.number, false};
    }
  }
  ValueMistake e = findValueMistake(line.text, column, what, r);
  Field f{r.value, line.number, !e.message.empty()};
  if (e.noNumber) {
    // No number at all: where the lines are read one off, a line of
    // another kind.
    Sign s;
    s.line = line.number;
    s.block = inBlock_ ? block_ : -1;
    s.noNumber = true;
    std::string kind = kindOf(line.text, column);
    s.strong = !kind.empty();
    s.shift = what + " falls on " + (kind.empty() ? "a line without a number" : kind) +
              (inBlock_ ? shiftText() : ": a line above is missing or extra");
    s.alone = e.message;
    sign(std::move(s));
  } else if (!e.message.empty()) {
    tell(line.number, e.message);
  } else if (r.hasDigits) {
    valueRead(line, line.text.substr(0, r.start), what, recentPrefixes_);
  }
  return f;
}

void LayoutReader::valueRead(const Line& line, std::string_view label, const std::string& what,
                             Recent& recent) {
  if (inBlock_) current_.raw[current_.count - 1].assign(label);
  // The lines of a block look alike: one that begins as one of the last
  // few did has its label remembered already.
  if (!recent.seenOrAdded(label)) newValueLabel(line, label, what);
}

bool LayoutReader::Recent::seenBefore(std::string_view text) const {
  for (std::size_t k = 1; k < texts.size(); ++k) {
    std::size_t at = (last + k) % texts.size();
    if (texts[at].size() == text.size() && std::string_view(texts[at]) == text) {
      last = at;
      return true;
    }
  }
  return false;
}

void LayoutReader::Recent::add(std::string_view text) {
  texts[next].assign(text);
  last = next;
  next = (next + 1) % texts.size();
}

bool LayoutReader::Recent::seenOrAdded(std::string_view text) {
  if (seen(text)) return true;
  add(text);
  return false;
}

LayoutReader::Miss LayoutReader::missed(std::string_view keyword) const {
  for (const LookOut& w : lookedFor_) {
    if (w.keyword == keyword) return {w.line, w.split};
  }
  return {};
}

void LayoutReader::warnMissing(std::string_view keyword, const std::string& consequence) {
  const std::string quoted = "\"" + std::string(keyword) + "\"";
  Miss miss = missed(keyword);
  if (miss.line == 0) {
    tell(0, "no line holds " + quoted + " in capitals, so " + consequence);
  } else if (miss.split) {
    tell(miss.line, consequence + ": this line is too long and splits " + quoted +
                        "; make it shorter than 79 characters");
  } else {
    tell(miss.line, consequence + ": write " + quoted + " in capitals");
  }
}

void LayoutReader::endReading() {
  endLine();
  endPhysicalLine();
  settle();
}

void LayoutReader::warn(LineNumber line, std::string message) { tell(line, std::move(message)); }

void LayoutReader::tell(LineNumber line, std::string message, bool cause) {
  found_.push_back({{file(), line, std::move(message)}, cause ? line : reading_, cause});
}

void LayoutReader::handOver(LineNumber leftOut) {
  handedOver_ = true;
  // In the order found: the warning of a long line, found when its last
  // piece was read, in front of what its pieces caused.
  auto found = [](const Found& a, const Found& b) {
    return a.reading != b.reading ? a.reading < b.reading : a.cause > b.cause;
  };
  std::stable_sort(found_.begin(), found_.end(), found);
  auto key = [](const Found& f) { return f.warning.line == 0 ? INT64_MAX : f.warning.line; };
  std::stable_sort(found_.begin(), found_.end(),
                   [&](const Found& a, const Found& b) { return key(a) < key(b); });
  for (Found& f : found_) {
    if (f.warning.line != leftOut) {
      warnings_.add(std::move(f.warning.file), f.warning.line, std::move(f.warning.message));
    }
  }
  found_.clear();
}

void LayoutReader::finish() {
  endReading();
  if (!handedOver_) handOver();
}

void LayoutReader::fail(LineNumber line, const std::string& message) {
  handOver(line);
  throw Failure(file(), line, message);
}

LayoutReader::~LayoutReader() {
  if (handedOver_) return;
  try {
    // A reading stopped by a failure: its warnings in line order all the
    // same, as a reading that ends well gives them.
    handOver();
  } catch (const std::exception&) {
    // Out of memory while a failure unwinds: the failure is told without them.
  }
}

void LayoutReader::count(const Line& line, bool counted) {
  observe(line);
  if (!long_.open || line.number != long_.number) {
    endLine();
    // A line of one piece: no pieces to count.
    if (reader_.shortcuts() && line.text.back() == '\n') return;
    long_ = LongLine{true, line.number};
  }
  std::string_view body = bodyOf(line.text);
  long_.add(body);
  if (counted && long_.pieces > 1 && !long_.moved) {
    // Every line below moves: that is the shift, told by the line's warning.
    long_.moved = true;
    settle();
    shiftTold_ = true;
  }
  if (body.size() != line.text.size()) endLine();  // the piece ended its line
}

void LayoutReader::LongLine::add(std::string_view body) {
  ++pieces;
  chars += body.size();
  // Only the blanks at the end of the piece count; a piece of blanks alone
  // lengthens the run of the pieces before it.
  std::size_t blanks = 0;
  bool tab = false;
  for (std::size_t i = body.size(); i > 0 && isBlank(body[i - 1]); --i, ++blanks) {
    tab = tab || body[i - 1] == '\t';
  }
  if (blanks == body.size()) {
    trailing += blanks;
    tabs = tabs || tab;
  } else {
    trailing = blanks;
    tabs = tab;
  }
}

// Each piece handed out, for the keywords looked out for: a line is looked at as a
// whole when it ends; a line of one piece, where it stands.
void LayoutReader::observe(const Line& line) {
  if (lookedFor_.empty()) return;
  if (physicalPieces_ > 0 && line.number != physicalNumber_) endPhysicalLine();
  std::string_view body = bodyOf(line.text);
  bool ends = body.size() != line.text.size();
  if (physicalPieces_ == 0 && ends) {
    // No keyword is split in a piece of its own: only other letter case is
    // missed here, at the start of the line. Most lines differ at once:
    // their first letter is not a keyword's.
    std::size_t first = 0;
    while (first < body.size() && isBlank(body[first])) ++first;
    const char lead = first < body.size() ? lowerAscii(body[first]) : '\n';
    for (LookOut& w : lookedFor_) {
      // startsAsKeyword() asks the same of the first letter, and more.
      if (w.line == 0 && lead == lowerAscii(w.keyword[0]) && startsAsKeyword(body, w.keyword) &&
          !hasKeyword(body, w.keyword)) {
        w = {w.keyword, line.number, false};
      }
    }
    return;
  }
  if (physicalPieces_ == 0) {
    physical_.clear();
    physicalNumber_ = line.number;
    inPiece_.assign(lookedFor_.size(), false);
  }
  ++physicalPieces_;
  if (physical_.size() < kLooked) physical_.append(body.substr(0, kLooked - physical_.size()));
  for (std::size_t i = 0; i < lookedFor_.size(); ++i) {
    if (hasKeyword(body, lookedFor_[i].keyword)) inPiece_[i] = true;
  }
  if (ends) endPhysicalLine();
}

void LayoutReader::endPhysicalLine() {
  if (physicalPieces_ == 0) return;
  physicalPieces_ = 0;
  for (std::size_t i = 0; i < lookedFor_.size(); ++i) {
    LookOut& w = lookedFor_[i];
    if (w.line != 0 || inPiece_[i]) continue;
    if (hasKeyword(physical_, w.keyword)) {
      w = {w.keyword, physicalNumber_, true};
    } else if (startsAsKeyword(physical_, w.keyword)) {
      w = {w.keyword, physicalNumber_, false};
    }
  }
}

void LayoutReader::endLine() {
  if (!long_.open) return;
  long_.open = false;
  if (long_.pieces < 2 || !long_.moved) return;
  std::string message = "this line is read as " + std::to_string(long_.pieces) + " lines (" +
                        std::to_string(long_.chars) + " characters";
  const char* blanks = long_.tabs ? "spaces and tabs" : "spaces";
  if (long_.chars - long_.trailing < LineReader::kMaxPiece) {
    message += std::string(", ") + blanks + " at its end): remove those " + blanks;
  } else {
    message += "): make it shorter than 79 characters";
  }
  tell(long_.number, message, /*cause=*/true);
  longWarned_ = true;
}

std::string countText(std::int32_t count) {
  std::string s = std::to_string(count);
  if (count < 0) s += " (" + std::to_string(static_cast<std::uint32_t>(count)) + " as a count)";
  return s;
}

}  // namespace frame
