#include "frame/layout_writer.h"

namespace frame {

std::string valueLine(std::string_view label, std::size_t column, std::int32_t value) {
  std::string line;
  if (label.size() + 2 <= column) {
    line = label;
    line.resize(column - 2, ' ');
    line += ": ";
  } else {
    line = label.substr(0, column == 0 ? 0 : column - 1);
    line.resize(column, ' ');
  }
  return line + std::to_string(value) + kLineEnd;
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
