#include "frame/layout_reader.h"

#include <algorithm>

#include "frame/column_number.h"
#include "frame/file_names.h"

namespace frame {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text of the line without its newline.
std::string_view bodyOf(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The length of the UTF-8 sequence that starts with `lead`, or 0 when it
// starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The characters of text[0, end) as an editor counts them: UTF-8 letters
// as one each when that part is valid UTF-8, else bytes. Sets `wide` to the
// first letter of several bytes, if any.
std::size_t charactersBefore(std::string_view text, std::size_t end,
                             std::string_view* wide = nullptr) {
  end = std::min(end, text.size());
  std::size_t chars = 0;
  std::string_view first;
  for (std::size_t i = 0; i < end; ++chars) {
    std::size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
    if (n == 0 || i + n > end) return end;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return end;
    }
    if (n > 1 && first.empty()) first = text.substr(i, n);
    i += n;
  }
  if (wide) *wide = first;
  return chars;
}

// The byte at which character `n` of a line that is valid UTF-8 up to there
// stands; npos when the line is not, or ends first.
std::size_t byteOfCharacter(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; chars < n; ++chars) {
    if (i >= text.size()) return std::string_view::npos;
    std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    if (len == 0 || i + len > text.size()) return std::string_view::npos;
    i += len;
  }
  return i;
}

// The line as an editor shows it with tab stops every 8 columns.
std::string expandTabs(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\t') {
      shown.append(8 - shown.size() % 8, ' ');
    } else {
      shown += c;
    }
  }
  return shown;
}

// Where a number that runs into `column` from the left starts: the start of
// the digits (and a sign in front of them) that end at or behind the column,
// or `column` when the character before it is no part of such a number.
std::size_t startBefore(std::string_view text, std::size_t column) {
  if (column == 0 || column > text.size()) return column;
  bool digitBefore = isDigit(text[column - 1]);
  bool signBefore = isSign(text[column - 1]) && column < text.size() && isDigit(text[column]);
  if (!digitBefore && !signBefore) return column;
  std::size_t j = column - 1;
  while (j > 0 && isDigit(text[j - 1])) --j;
  if (j > 0 && isSign(text[j - 1]) && digitBefore) --j;
  return j;
}

// The number that stands wholly left of `column` as a misplaced value: the
// last one before the column with only blanks behind it, set apart from
// the label in front (by ':' or '=', or by two blanks). Its start, or npos.
// "  field 5" is a label, not a value: one space before its digit.
std::size_t numberLeftOf(std::string_view text, std::size_t column) {
  std::size_t i = std::min(column, text.size());
  while (i > 0 && isBlank(text[i - 1])) --i;
  if (i == 0 || !isDigit(text[i - 1])) return std::string_view::npos;
  while (i > 0 && isDigit(text[i - 1])) --i;
  if (i > 0 && isSign(text[i - 1])) --i;
  std::size_t start = i, blanks = 0;
  while (i > 0 && isBlank(text[i - 1])) --i, ++blanks;
  if (i == 0 || blanks >= 2 || text[i - 1] == ':' || text[i - 1] == '=') return start;
  return std::string_view::npos;
}

// The end of the digits from `i` on.
std::size_t digitsEnd(std::string_view text, std::size_t i) {
  if (i < text.size() && isSign(text[i])) ++i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// U+2212 (minus sign) or U+2013 (en dash) at `i`, as a word processor
// writes the minus: their length, or 0.
std::size_t typographicMinus(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  for (std::string_view m : {std::string_view("\xE2\x88\x92"), std::string_view("\xE2\x80\x93")}) {
    if (text.substr(i, m.size()) == m) return m.size();
  }
  return 0;
}

std::string spaces(std::size_t n) { return n == 1 ? "one space" : std::to_string(n) + " spaces"; }

// What is probably wrong with the value line `text`, whose value of `what`
// at `column` reads as `r`; empty when nothing is.
std::string explainBytes(std::string_view text, std::size_t column, const std::string& what,
                         const ColumnReading& r);

std::string explain(std::string_view text, std::size_t column, const std::string& what,
                    const ColumnReading& r) {
  text = bodyOf(text);
  std::string problem = explainBytes(text, column, what, r);
  // A tab in front is the cause when it moves what is read from what the
  // editor shows at the column; one that moves nothing is no one's concern.
  if (text.substr(0, std::min(column, text.size())).find('\t') == std::string_view::npos) {
    return problem;
  }
  std::string shown = expandTabs(text);
  ColumnReading s = readColumn(shown, column);
  if (s.hasDigits == r.hasDigits && s.value == r.value) return problem;
  return what + " is read as " + std::to_string(r.value) +
         (s.hasDigits && s.value != r.value
              ? ", not " + std::string(shown.substr(s.start, s.end - s.start))
              : std::string()) +
         ": a tab counts as one character here; use spaces";
}

std::string explainBytes(std::string_view text, std::size_t column, const std::string& what,
                         const ColumnReading& r) {
  const std::string col = columnText(text, column);
  const std::string readAs = what + " is read as " + std::to_string(r.value);
  auto number = [&](std::size_t from) {
    if (from >= text.size()) return std::string();
    return std::string(text.substr(from, digitsEnd(text, from) - from));
  };

  std::string_view wide;
  charactersBefore(text, column, &wide);
  if (!wide.empty()) {
    // What stands at this column on screen is further right in bytes.
    std::size_t onScreen = byteOfCharacter(text, column);
    if (onScreen != std::string_view::npos) {
      ColumnReading s = readColumn(text, onScreen);
      // Only a number that starts there on screen: one whose left part
      // stands in front is read whole as it is.
      bool starts = onScreen == 0 || (!isDigit(text[onScreen - 1]) && !isSign(text[onScreen - 1]));
      if (starts && s.hasDigits && (s.value != r.value || !r.hasDigits)) {
        return readAs + ", not " + number(s.start) + ": '" + std::string(wide) + "' counts as " +
               (wide.size() == 2   ? "two"
                : wide.size() == 3 ? "three"
                                   : "four") +
               " characters here; write it without accents";
      }
    }
  }
  std::size_t start = startBefore(text, column);
  if (start < column) {
    std::string n = number(start);
    return readAs + ", not " + n + ": add " + spaces(column - start) + " before " + n;
  }
  if (r.hasDigits && r.start >= 3 && typographicMinus(text, r.start - 3)) {
    return readAs + ", not -" + number(r.start) + ": type the minus sign with the - key";
  }
  if (r.hasDigits && r.end + 1 < text.size() && (text[r.end] == ',' || text[r.end] == '.') &&
      isDigit(text[r.end + 1])) {
    std::size_t end = r.end + 1;
    while (end < text.size() && (isDigit(text[end]) || text[end] == ',' || text[end] == '.')) {
      ++end;
    }
    std::string written(text.substr(r.start, end - r.start));
    if (written.find('.') != std::string::npos) {
      return readAs + ", not " + written + ": write a whole number, without a decimal point";
    }
    std::string digits;
    for (char c : written) {
      if (c != ',') digits += c;
    }
    return readAs + ", not " + written + ": write " + digits;
  }
  if (!r.hasDigits) {
    std::size_t i = r.start;
    if (i < text.size() && isSign(text[i])) {
      std::size_t j = i + 1;
      while (j < text.size() && isBlank(text[j])) ++j;
      if (j > i + 1 && j < text.size() && isDigit(text[j])) {
        return readAs + ", not " + text[i] + number(j) + ": remove the space after the " +
               (text[i] == '-' ? "minus" : "plus") + " sign";
      }
    }
    // A minus of several bytes at the column, or one that the column cuts.
    for (std::size_t at : {i, column - 1, column - 2}) {
      if (at > i || at >= text.size()) continue;
      if (std::size_t m = typographicMinus(text, at);
          m > 0 && at + m < text.size() && isDigit(text[at + m])) {
        return readAs + ", not -" + number(at + m) + ": type the minus sign with the - key";
      }
    }
    std::size_t left = numberLeftOf(text, column);
    if (left != std::string_view::npos) {
      std::string n = number(left);
      return readAs + ", not " + n + ": add " + spaces(column - left) + " before " + n;
    }
    return readAs + ": no number stands at " + col + "; write one there";
  }
  if (r.outOfRange) {
    return readAs + ", not " + std::string(text.substr(r.start, r.end - r.start)) +
           ": numbers go from -2147483648 to 4294967295";
  }
  return "";
}

// True when `line` starts (behind blanks) with `keyword` in other letter
// case: a header typed so, not a comment that mentions its words.
bool startsAsKeyword(std::string_view line, std::string_view keyword) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  return equalNoCase(line.substr(i, keyword.size()), keyword);
}

}  // namespace

bool LayoutReader::next(Line& line) {
  if (!reader_.readLine(line)) {
    endLine();
    endPhysicalLine();
    return false;
  }
  count(line);
  return true;
}

bool LayoutReader::find(std::string_view keyword, Line& line) {
  // The lines that hold neither the keyword nor a watched one, in any
  // letter case, are neither counted nor looked at: they are skipped where
  // they stand.
  std::vector<std::string_view> near = {keyword};
  for (const Watched& w : watched_) {
    if (w.keyword != keyword) near.push_back(w.keyword);
  }
  LongLine before;  // the pieces of the line read in front of the one found
  while (reader_.readLineNear(near, line)) {
    if (!before.open || before.number != line.number) before = LongLine{true, line.number};
    if (hasKeyword(line.text, keyword)) {
      long_ = before;
      long_.mark = warnings_.size();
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

bool LayoutReader::skipped(Line& line, std::size_t column, const std::string& block) {
  if (!next(line)) return false;
  if (!shiftWarned_ && readColumn(line.text, column).hasDigits) {
    shiftWarned_ = true;
    warnings_.add(
        file(), line.number,
        "a line that " + block + " skips holds a number: a line above is missing or extra");
  }
  return true;
}

Field LayoutReader::value(std::size_t column, const std::string& what) {
  if (!next(line_)) {
    throw Failure(file(), reader_.nextLineNumber(), "the file ends before " + what);
  }
  return valueOf(line_, column, what);
}

Field LayoutReader::valueNotOpening(std::size_t column, const std::string& what,
                                    std::string_view opener, std::size_t openerColumn,
                                    const std::string& message) {
  if (!next(line_)) {
    throw Failure(file(), reader_.nextLineNumber(), "the file ends before " + what);
  }
  // A line that opens a block: the keyword, its number, and no value. A
  // field line that merely mentions the word ("Camera height   250") is read
  // as the field it is.
  if (!hasKeyword(line_.text, opener) || !readColumn(line_.text, openerColumn).hasDigits ||
      readColumn(line_.text, column).hasDigits) {
    return valueOf(line_, column, what);
  }
  if (!shiftWarned_) warnings_.add(file(), line_.number, message);
  shiftWarned_ = true;
  return {readColumn(line_.text, column).value, line_.number};
}

Field LayoutReader::valueOf(const Line& line, std::size_t column, const std::string& what) {
  ColumnReading r = readColumn(line.text, column);
  std::string problem = explain(line.text, column, what, r);
  if (!problem.empty()) warnings_.add(file(), line.number, problem);
  return {r.value, line.number};
}

LayoutReader::Miss LayoutReader::missed(std::string_view keyword) const {
  for (const Watched& w : watched_) {
    if (w.keyword == keyword) return {w.line, w.split};
  }
  return {};
}

void LayoutReader::warnMissing(std::string_view keyword, const std::string& consequence) {
  const std::string quoted = "\"" + std::string(keyword) + "\"";
  Miss miss = missed(keyword);
  if (miss.line == 0) {
    warnings_.add(file(), 0, "no line holds " + quoted + " in capitals, so " + consequence);
  } else if (miss.split) {
    warnings_.add(file(), miss.line,
                  consequence + ": this line is too long and splits " + quoted +
                      "; make it shorter than 79 characters");
  } else {
    warnings_.add(file(), miss.line, consequence + ": write " + quoted + " in capitals");
  }
}

void LayoutReader::finish() {
  endLine();
  endPhysicalLine();
  warnings_.sortByLine(firstWarning_);
}

void LayoutReader::count(const Line& line) {
  observe(line);
  if (!long_.open || line.number != long_.number) {
    endLine();
    long_ = LongLine{true, line.number, 0, 0, 0, false, warnings_.size()};
  }
  std::string_view body = bodyOf(line.text);
  long_.add(body);
  if (body.size() != line.text.size()) endLine();  // the piece ended its line
}

void LayoutReader::LongLine::add(std::string_view body) {
  ++pieces;
  chars += body.size();
  for (char c : body) {
    trailing = isBlank(c) ? trailing + 1 : 0;
    tabs = isBlank(c) ? tabs || c == '\t' : false;
  }
}

// Each piece handed out, for the watched keywords: a line is looked at as a
// whole when it ends; a line of one piece, where it stands.
void LayoutReader::observe(const Line& line) {
  if (watched_.empty()) return;
  if (physicalPieces_ > 0 && line.number != physicalNumber_) endPhysicalLine();
  std::string_view body = bodyOf(line.text);
  bool ends = body.size() != line.text.size();
  if (physicalPieces_ == 0 && ends) {
    // No keyword is split in a piece of its own: only other letter case is
    // missed here.
    for (Watched& w : watched_) {
      if (w.line == 0 && !hasKeyword(body, w.keyword) && startsAsKeyword(body, w.keyword)) {
        w = {w.keyword, line.number, false};
      }
    }
    return;
  }
  if (physicalPieces_ == 0) {
    physical_.clear();
    physicalNumber_ = line.number;
    inPiece_.assign(watched_.size(), false);
  }
  ++physicalPieces_;
  if (physical_.size() < kLooked) physical_.append(body.substr(0, kLooked - physical_.size()));
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    if (hasKeyword(body, watched_[i].keyword)) inPiece_[i] = true;
  }
  if (ends) endPhysicalLine();
}

void LayoutReader::endPhysicalLine() {
  if (physicalPieces_ == 0) return;
  physicalPieces_ = 0;
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    Watched& w = watched_[i];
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
  if (long_.pieces < 2) return;
  std::string message = "this line is read as " + std::to_string(long_.pieces) + " lines (" +
                        std::to_string(long_.chars) + " characters";
  const char* blanks = long_.tabs ? "spaces and tabs" : "spaces";
  if (long_.chars - long_.trailing < LineReader::kMaxPiece) {
    message += std::string(", ") + blanks + " at its end): remove those " + blanks;
  } else {
    message += "): make it shorter than 79 characters";
  }
  warnings_.insert(long_.mark, file(), long_.number, message);
  longWarned_ = true;
}

std::string columnText(std::string_view line, std::size_t column) {
  std::size_t chars = column;
  if (column <= line.size()) chars = charactersBefore(line, column);
  return "Col " + std::to_string(chars + 1);
}

std::string countText(std::int32_t count) {
  std::string s = std::to_string(count);
  if (count < 0) s += " (" + std::to_string(static_cast<std::uint32_t>(count)) + " as a count)";
  return s;
}

}  // namespace frame
