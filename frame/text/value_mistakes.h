// The mistakes a value line of an info file can show, told apart from the
// reading of the layout: given the line, the column its value stands at and
// what was read there, the first likely mistake and its one fix, in the
// order that LayoutReader::valueOf() lists them (layout_reader.h). Pure
// functions of the text: no state, no reader, nothing told.
#ifndef FRAME_TEXT_VALUE_MISTAKES_H_
#define FRAME_TEXT_VALUE_MISTAKES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/text/column_number.h"

namespace frame {

// What is probably wrong with a value line: its warning, empty when nothing
// is.
struct ValueMistake {
  std::string message;    // "field 1 of entry 1 of view 1 is read as 20, not 120: add one ..."
  bool noNumber = false;  // no number on the line to point at
  std::size_t meant = std::string_view::npos;  // a number that stands in the wrong place
};

// For the value line `text` (its newline may end it), whose value of `what`
// at `column` reads as `r`: the first of its mistakes, a tab told over the
// others.
ValueMistake findValueMistake(std::string_view text, std::size_t column, const std::string& what,
                              const ColumnReading& r);

// True when the value `r` at `column` of the value line `text` (without its
// newline) is a number that fits, read whole: no digit or sign just in front
// of the column, no ',' or '.' just behind the digits. With ASCII without
// tabs in front of it (asciiWithoutTabs()), findValueMistake() finds no
// mistake in the line: it is plainly right.
bool readWhole(std::string_view text, std::size_t column, const ColumnReading& r);

// True when `text` is ASCII without a tab: every byte one column, for an
// editor as here.
bool asciiWithoutTabs(std::string_view text);

// "Col 34": where byte `column` of `line` stands as an editor counts it, as
// its status bar shows it: characters from 1, where a line that is valid
// UTF-8 counts a letter of several bytes as one. Messages give columns so.
std::string columnText(std::string_view line, std::size_t column);

// "one space", "3 spaces": the blanks a fix adds, as the advice words them.
std::string spaces(std::size_t n);

}  // namespace frame

#endif  // FRAME_TEXT_VALUE_MISTAKES_H_
