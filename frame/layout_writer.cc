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
  return line + std::to_string(value) + "\n";
}

std::string safeText(std::string_view text, std::size_t maxLength,
                     std::initializer_list<std::string_view> keywords, std::string_view fallback) {
  bool safe = text.size() <= maxLength;
  for (std::string_view keyword : keywords) {
    if (text.find(keyword) != std::string_view::npos) safe = false;
  }
  return std::string(safe ? text : fallback);
}

}  // namespace frame
