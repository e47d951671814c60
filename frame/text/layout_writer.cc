#include "frame/text/layout_writer.h"

#include <charconv>

namespace frame {

void appendValueLine(std::string& out, std::string_view label, std::size_t column,
                     std::int32_t value) {
  std::size_t start = out.size();
  if (label.size() + 2 <= column) {
    out += label;
    out.resize(start + column - 2, ' ');
    out += ": ";
  } else {
    out += label.substr(0, column == 0 ? 0 : column - 1);
    out.resize(start + column, ' ');
  }
  appendNumber(out, value);
  out += kLineEnd;
}

void appendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

std::string valueLine(std::string_view label, std::size_t column, std::int32_t value) {
  std::string line;
  appendValueLine(line, label, column, value);
  return line;
}

std::string safeText(std::string_view text, std::size_t maxLength,
                     std::initializer_list<std::string_view> keywords, std::string_view fallback) {
  // A control byte (a Ctrl-Z would end the text, a CR vanish and join
  // what stands around it) becomes '?': no byte of the name is read as
  // anything but a letter.
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '?';
  }
  bool safe = shown.size() <= maxLength;
  for (std::string_view keyword : keywords) {
    if (shown.find(keyword) != std::string::npos) safe = false;
  }
  return safe ? shown : std::string(fallback);
}

}  // namespace frame
