// Writes info text in the fixed-column layouts that LayoutReader reads: a
// label, padded so that the value starts at its column.
#ifndef FRAME_TEXT_LAYOUT_WRITER_H_
#define FRAME_TEXT_LAYOUT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace frame {

// The line end of all info text written: CR LF on every platform, so that a
// decoded file holds the same bytes wherever it was made, and the Notepad of
// Windows 7 and 8, which knows no other line end, shows its lines. The line
// reader drops every CR, so the text reads back as with LF. A line's length
// and its columns do not count the line end.
inline constexpr char kLineEnd[] = "\r\n";

// A value line: `label`, then `value` in decimal from `column` on, then CR
// LF (kLineEnd). Where there is room, a colon and a space stand in front of the
// value ("Entries in view 1     : 2"); otherwise spaces ("Camera 1"). A label
// too long for its column is cut.
std::string valueLine(std::string_view label, std::size_t column, std::int32_t value);

// The same, added to `out`: a text of many lines is made without a string
// of its own for each line.
void appendValueLine(std::string& out, std::string_view label, std::size_t column,
                     std::int32_t value);

// `value` in decimal, added to `out`.
void appendNumber(std::string& out, std::int64_t value);

// `text` for use in a comment or label line, with every control byte
// (0x00 to 0x1F, 0x7F) written as '?': `fallback` instead when it is longer
// than `maxLength` or holds any of `keywords` (a reader would take the line
// for a keyword line).
std::string safeText(std::string_view text, std::size_t maxLength,
                     std::initializer_list<std::string_view> keywords, std::string_view fallback);

}  // namespace frame

#endif  // FRAME_TEXT_LAYOUT_WRITER_H_
