#include "frame/text/value_mistakes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/base/utf8.h"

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

// The characters of text[0, end) as an editor counts them: UTF-8 letters
// as one each when that part is valid UTF-8, else bytes. Sets `wide` to the
// first letter of several bytes, if any.
std::size_t charactersBefore(std::string_view text, std::size_t end,
                             std::string_view* wide = nullptr) {
  end = std::min(end, text.size());
  // Most lines are ASCII: every byte one character, none of several bytes.
  std::size_t ascii = 0;
  for (std::uint64_t word = 0; ascii + 8 <= end; ascii += 8) {
    std::memcpy(&word, text.data() + ascii, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (ascii < end && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  if (ascii == end) {
    if (wide) *wide = {};
    return end;
  }
  std::size_t chars = 0;
  std::string_view first;
  for (std::size_t i = 0; i < end; ++chars) {
    std::size_t n = utf8SequenceLength(static_cast<unsigned char>(text[i]));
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
    std::size_t len = utf8SequenceLength(static_cast<unsigned char>(text[i]));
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
// last one before the column that is set apart from the label in front (by
// ':' or '=', or by two blanks or a tab) and ends where a word cannot go
// on (blanks, a comment). Its start, or npos.
// "  field 5" is a label, not a value: one space before its digit.
std::size_t numberLeftOf(std::string_view text, std::size_t column) {
  std::size_t end = std::min(column, text.size()), found = std::string_view::npos;
  for (std::size_t i = 0; i < end; ++i) {
    if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) continue;
    std::size_t start = i > 0 && isSign(text[i - 1]) ? i - 1 : i;
    std::size_t behind = i;
    while (behind < text.size() && isDigit(text[behind])) ++behind;
    if (behind < text.size() && !isBlank(text[behind]) && text[behind] != ';') continue;
    if (behind > end && behind < text.size() && !isBlank(text[behind])) continue;
    std::size_t j = start, blanks = 0;
    bool tab = false;  // which an editor shows as several blanks
    for (; j > 0 && isBlank(text[j - 1]); --j, ++blanks) {
      if (text[j - 1] == '\t') tab = true;
    }
    if (j == 0 || blanks >= 2 || tab || text[j - 1] == ':' || text[j - 1] == '=') found = start;
  }
  return found;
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
  if (i >= text.size() || text[i] != '\xE2') return 0;  // both start so
  for (std::string_view m : {std::string_view("\xE2\x88\x92"), std::string_view("\xE2\x80\x93")}) {
    if (text.substr(i, m.size()) == m) return m.size();
  }
  return 0;
}

// The byte of `text` that an editor shows at column `shown` (tab stops every
// 8 columns), or npos.
std::size_t byteShownAt(std::string_view text, std::size_t shown) {
  std::size_t col = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (col == shown) return i;
    col += text[i] == '\t' ? 8 - col % 8 : 1;
    if (col > shown) return std::string_view::npos;
  }
  return std::string_view::npos;
}

// Whether a tab in front of byte `end` is shown wider than one character:
// one that is not moves nothing.
bool wideTabBefore(std::string_view text, std::size_t end) {
  std::size_t col = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    std::size_t width = text[i] == '\t' ? 8 - col % 8 : 1;
    if (width > 1) return true;
    col += width;
  }
  return false;
}

// A value line as the detectors of its mistakes see it: `text` without its
// newline, whose value of `what` at `column` reads as `r`.
struct ValueLine {
  std::string_view text;
  std::size_t column;
  const std::string& what;
  const ColumnReading& r;

  // "field 1 of entry 1 of view 1 is read as 20": how each warning starts.
  std::string readAs() const { return what + " is read as " + std::to_string(r.value); }
  // The number that starts at `from`: its sign and digits.
  std::string numberAt(std::size_t from) const {
    if (from >= text.size()) return std::string();
    return std::string(text.substr(from, digitsEnd(text, from) - from));
  }
};

// The detectors, one per mistake. Each tells its mistake, or nothing when
// the line does not show it; findValueMistake() asks them in the order
// that valueOf() lists them in layout_reader.h.

// Letters of several bytes in front of the column: what stands at the
// column on screen is further right in bytes.
ValueMistake wideLetters(const ValueLine& v) {
  std::string_view wide;
  charactersBefore(v.text, v.column, &wide);
  if (wide.empty()) return {};
  std::size_t onScreen = byteOfCharacter(v.text, v.column);
  if (onScreen == std::string_view::npos) return {};
  ColumnReading s = readColumn(v.text, onScreen);
  // Only a number that starts there on screen: one whose left part stands
  // in front is read whole as it is.
  bool starts = onScreen == 0 || (!isDigit(v.text[onScreen - 1]) && !isSign(v.text[onScreen - 1]));
  if (!starts || !s.hasDigits || (s.value == v.r.value && v.r.hasDigits)) return {};
  return {v.readAs() + ", not " + v.numberAt(s.start) + ": '" + std::string(wide) + "' counts as " +
          (wide.size() == 2   ? "two"
           : wide.size() == 3 ? "three"
                              : "four") +
          " characters here; write it without accents"};
}

// A number that starts before the column: only its right part is read.
ValueMistake numberStartsBefore(const ValueLine& v) {
  std::size_t start = startBefore(v.text, v.column);
  if (start >= v.column) return {};
  std::string n = v.numberAt(start);
  return {v.readAs() + ", not " + n + ": add " + spaces(v.column - start) + " before " + n, false,
          start};
}

// A sign with a space behind it, where no number is read: "- 12".
ValueMistake spacedSign(const ValueLine& v) {
  if (v.r.hasDigits) return {};
  std::string_view text = v.text;
  std::size_t i = v.r.start;
  if (i >= text.size() || !isSign(text[i])) return {};
  std::size_t j = i + 1;
  while (j < text.size() && isBlank(text[j])) ++j;
  if (j == i + 1 || j >= text.size() || !isDigit(text[j])) return {};
  return {v.readAs() + ", not " + text[i] + v.numberAt(j) + ": remove the space after the " +
          (text[i] == '-' ? "minus" : "plus") + " sign"};
}

// A minus sign that is not the ASCII '-': in front of the digits read, or,
// where none are, at the column or cut by it.
ValueMistake typographicMinusSign(const ValueLine& v) {
  const char* const fix = ": type the minus sign with the - key";
  if (v.r.hasDigits) {
    if (v.r.start >= 3 && typographicMinus(v.text, v.r.start - 3)) {
      return {v.readAs() + ", not -" + v.numberAt(v.r.start) + fix};
    }
    return {};
  }
  std::size_t i = v.r.start;
  for (std::size_t at : {i, v.column - 1, v.column - 2}) {
    if (at > i || at >= v.text.size()) continue;
    if (std::size_t m = typographicMinus(v.text, at);
        m > 0 && at + m < v.text.size() && isDigit(v.text[at + m])) {
      return {v.readAs() + ", not -" + v.numberAt(at + m) + fix};
    }
  }
  return {};
}

// Digits followed by ',' or '.' and more digits: "4,500" reads as 4.
ValueMistake separatorInNumber(const ValueLine& v) {
  std::string_view text = v.text;
  const ColumnReading& r = v.r;
  if (!r.hasDigits || r.end + 1 >= text.size() || (text[r.end] != ',' && text[r.end] != '.') ||
      !isDigit(text[r.end + 1])) {
    return {};
  }
  std::size_t end = r.end + 1;
  while (end < text.size() && (isDigit(text[end]) || text[end] == ',' || text[end] == '.')) ++end;
  std::string written(text.substr(r.start, end - r.start));
  if (written.find('.') != std::string::npos) {
    return {v.readAs() + ", not " + written + ": write a whole number, without a decimal point"};
  }
  std::string digits;
  for (char c : written) {
    if (c != ',') digits += c;
  }
  return {v.readAs() + ", not " + written + ": write " + digits};
}

// No number at the column (read as 0): the number that stands left of it,
// where one does.
ValueMistake missingNumber(const ValueLine& v) {
  if (v.r.hasDigits) return {};
  std::size_t left = numberLeftOf(v.text, v.column);
  if (left != std::string_view::npos) {
    std::string n = v.numberAt(left);
    return {v.readAs() + ", not " + n + ": add " + spaces(v.column - left) + " before " + n, false,
            left};
  }
  // The fix names where the number goes: behind the spaces that reach the
  // column, when the line ends before it.
  std::string fix = "write its number there";
  if (v.text.size() < v.column) {
    fix = "add " + spaces(v.column - v.text.size()) +
          " at the end of the line, then write its number";
  }
  return {v.readAs() + ": no number stands at " + columnText(v.text, v.column) + "; " + fix, true};
}

// A number that does not fit in 32 bits: it wraps around.
ValueMistake outOfRange(const ValueLine& v) {
  if (!v.r.hasDigits || !v.r.outOfRange) return {};
  return {v.readAs() + ", not " + std::string(v.text.substr(v.r.start, v.r.end - v.r.start)) +
          ": numbers go from -2147483648 to 4294967295"};
}

// The first mistake of the line but a tab, as if every byte were one
// column.
ValueMistake explainAllButTabs(const ValueLine& v) {
  using Detector = ValueMistake (*)(const ValueLine&);
  // A separator or a sign comes before letters of several bytes: where the
  // number read shows one, writing the label without accents would move
  // the wrong digits (or drop the sign) under the column.
  static constexpr Detector kDetectors[] = {numberStartsBefore, spacedSign,  typographicMinusSign,
                                            separatorInNumber,  wideLetters, missingNumber,
                                            outOfRange};
  for (Detector detect : kDetectors) {
    ValueMistake e = detect(v);
    if (!e.message.empty()) return e;
  }
  return {};
}

// A tab in front of the column that an editor shows wider than one
// character: the number it shows at the column is not the one read there.
// `other` is what the other detectors found: a number of theirs that stands
// behind such a tab was moved by it, so the tab is the fix.
ValueMistake tabMistake(const ValueLine& v, const ValueMistake& other) {
  std::string_view text = v.text;
  std::size_t column = v.column;
  std::size_t meant = other.meant;
  if (text.substr(0, std::min(column, text.size())).find('\t') != std::string_view::npos) {
    std::string shown = expandTabs(text);
    ColumnReading s = readColumn(shown, column);
    // Where the editor shows no number at the column, the number read is
    // the one written, only shown further right: the tab moves nothing.
    if (s.hasDigits && (s.value != v.r.value || !v.r.hasDigits)) meant = byteShownAt(text, s.start);
  }
  // A number behind a tab that the editor shows wider: the spaces that put
  // it at the column, in the file and on screen alike.
  if (meant == std::string_view::npos || !wideTabBefore(text, meant)) return {};
  std::size_t tabs = static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(meant), '\t'));
  if (meant - tabs > column) return {};
  std::string number = v.numberAt(meant);
  std::string theTabs = tabs == 1 ? "the tab" : "the " + std::to_string(tabs) + " tabs";
  std::size_t needed = column - (meant - tabs);
  return {v.readAs() + ", not " + number + ": a tab counts as one character here; " +
          (needed == 0 ? "remove " + theTabs : "replace " + theTabs + " with " + spaces(needed))};
}

}  // namespace

// True when `text` is ASCII without a tab: every byte one column, for an
// editor as here. Eight bytes at a time.
bool asciiWithoutTabs(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::size_t i = 0;
  for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    std::uint64_t tabs = word ^ (kOnes * '\t');  // a zero byte where a tab stood
    if (((word | ((tabs - kOnes) & ~tabs)) & kHigh) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == '\t' || static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// For the value line `text`, whose value of `what` at `column` reads as `r`:
// the first of its mistakes, a tab told over the others.
ValueMistake findValueMistake(std::string_view text, std::size_t column, const std::string& what,
                              const ColumnReading& r) {
  ValueLine v{bodyOf(text), column, what, r};
  ValueMistake other = explainAllButTabs(v);
  ValueMistake tab = tabMistake(v, other);
  return tab.message.empty() ? other : tab;
}

// True when the value `r` at `column` of the value line `text` (without its
// newline) is a number that fits, read whole: no digit or sign just in front
// of the column, no ',' or '.' just behind the digits. With ASCII without
// tabs in front of it (no wide letter, no typographic minus, no tab shown
// wider), no mistake that explain() tells can stand in the line.
bool readWhole(std::string_view text, std::size_t column, const ColumnReading& r) {
  if (!r.hasDigits || r.outOfRange || column > text.size()) return false;
  if (column > 0 && (isDigit(text[column - 1]) || isSign(text[column - 1]))) return false;
  return r.end >= text.size() || (text[r.end] != ',' && text[r.end] != '.');
}

std::string columnText(std::string_view line, std::size_t column) {
  std::size_t chars = column;
  if (column <= line.size()) chars = charactersBefore(line, column);
  return "Col " + std::to_string(chars + 1);
}

std::string spaces(std::size_t n) { return n == 1 ? "one space" : std::to_string(n) + " spaces"; }

}  // namespace frame
