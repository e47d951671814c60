#include "frame/layout_reader.h"

#include "frame/column_number.h"

namespace frame {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }

// The text of the line without its newline.
std::string_view bodyOf(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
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

// The number written left of `column` behind a ':' or '=' (and spaces), as
// the labels of info files put it: its start, or npos.
std::size_t numberLeftOf(std::string_view text, std::size_t column) {
  std::size_t end = std::min(column, text.size());
  std::size_t mark = text.substr(0, end).find_last_of(":=");
  if (mark == std::string_view::npos) return mark;
  std::size_t i = mark + 1;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < end && isSign(text[i]) && i + 1 < end && isDigit(text[i + 1])) return i;
  if (i < end && isDigit(text[i])) return i;
  return std::string_view::npos;
}

// The end of the digits from `i` on.
std::size_t digitsEnd(std::string_view text, std::size_t i) {
  if (i < text.size() && isSign(text[i])) ++i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// What is probably wrong with the value line `text`, whose value of `what`
// at `column` reads as `r`; empty when nothing is.
std::string explain(std::string_view text, std::size_t column, const std::string& what,
                    const ColumnReading& r) {
  text = bodyOf(text);
  const std::string at = columnText(column);
  const std::string readAs = what + " is read as " + std::to_string(r.value);
  const std::string fix =
      "; move it right so that it starts at the " + ordinal(column + 1) + " character";

  if (text.substr(0, std::min(column, text.size())).find('\t') != std::string_view::npos) {
    return readAs + ": a tab stands in front of " + at +
           ", and a tab counts as one character here, however wide the editor shows it; use "
           "spaces instead of tabs";
  }
  std::size_t start = startBefore(text, column);
  if (start < column) {
    std::string number(text.substr(start, digitsEnd(text, start) - start));
    return readAs + ": the number " + number + " starts at the " + ordinal(start + 1) +
           " character, but only what stands from " + at + " on is read" + fix;
  }
  if (r.hasDigits && r.end + 1 < text.size() && (text[r.end] == ',' || text[r.end] == '.') &&
      isDigit(text[r.end + 1])) {
    std::size_t end = r.end + 1;
    while (end < text.size() && (isDigit(text[end]) || text[end] == ',' || text[end] == '.')) {
      ++end;
    }
    return readAs + ": \"" + std::string(text.substr(r.start, end - r.start)) +
           "\" holds a separator or a decimal point; write whole numbers without them";
  }
  if (!r.hasDigits) {
    std::string message = "no number at " + at + " for " + what + "; read as 0";
    std::size_t left = numberLeftOf(text, column);
    if (left != std::string_view::npos) {
      message += ": the number " + std::string(text.substr(left, digitsEnd(text, left) - left)) +
                 " at the " + ordinal(left + 1) + " character stands too far left" + fix;
    }
    return message;
  }
  if (r.outOfRange) {
    return what + " " + std::string(text.substr(r.start, r.end - r.start)) +
           " does not fit in 32 bits and wraps around: it is read as " + std::to_string(r.value) +
           "; numbers go from -2147483648 to 2147483647 (2147483648 to 4294967295 are stored as "
           "the negative numbers with the same bits)";
  }
  return "";
}

}  // namespace

bool LayoutReader::next(Line& line) {
  if (!reader_.readLine(line)) {
    endLine();
    return false;
  }
  count(line);
  return true;
}

bool LayoutReader::find(std::string_view keyword, Line& line) {
  if (!reader_.findLine(keyword, line)) return false;
  count(line);
  return true;
}

void LayoutReader::skip(int count) {
  for (int i = 0; i < count; ++i) {
    if (!next(line_)) return;
  }
}

Field LayoutReader::value(std::size_t column, const std::string& what) {
  if (!next(line_)) {
    throw Failure(file(), reader_.nextLineNumber(), "the file ends before " + what);
  }
  return valueOf(line_, column, what);
}

Field LayoutReader::valueOf(const Line& line, std::size_t column, const std::string& what) {
  ColumnReading r = readColumn(line.text, column);
  std::string problem = explain(line.text, column, what, r);
  if (!problem.empty()) warnings_.add(file(), line.number, problem);
  return {r.value, line.number};
}

void LayoutReader::count(const Line& line) {
  if (!long_.open || line.number != long_.number) {
    endLine();
    long_ = LongLine{true, line.number, 0, 0, 0, warnings_.size()};
  }
  ++long_.pieces;
  std::string_view body = bodyOf(line.text);
  long_.chars += body.size();
  for (char c : body) long_.trailing = c == ' ' || c == '\t' ? long_.trailing + 1 : 0;
  if (body.size() != line.text.size()) endLine();  // the piece ended its line
}

void LayoutReader::endLine() {
  if (!long_.open) return;
  long_.open = false;
  if (long_.pieces < 2) return;
  std::string moves = std::to_string(long_.pieces - 1);
  std::string message = "this line is " + std::to_string(long_.chars) + " characters long";
  bool spaces = long_.chars - long_.trailing < LineReader::kMaxPiece;
  if (spaces) {
    message += ", " + std::to_string(long_.trailing) +
               " of them spaces at its end, which an editor does not show";
  }
  message += "; a line of 79 characters or more counts as several lines here, so it counts as " +
             std::to_string(long_.pieces) + " lines and every line below it moves down by " +
             moves + ": " +
             (spaces ? "remove the spaces at its end" : "make it shorter than 79 characters");
  warnings_.insert(long_.mark, file(), long_.number, message);
}

std::string ordinal(std::size_t n) {
  std::size_t tens = n % 100, ones = n % 10;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (ones == 1) suffix = "st";
    if (ones == 2) suffix = "nd";
    if (ones == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string columnText(std::size_t column) {
  return "column " + std::to_string(column) + " (the " + ordinal(column + 1) + " character)";
}

std::string countText(std::int32_t count) {
  std::string s = std::to_string(count);
  if (count < 0) s += " (" + std::to_string(static_cast<std::uint32_t>(count)) + " as a count)";
  return s;
}

}  // namespace frame
