#include "frame/layout_reader.h"

namespace frame {

void LayoutReader::skip(int count) {
  for (int i = 0; i < count; ++i) {
    if (!reader_.readLine(line_)) return;
  }
}

Field LayoutReader::value(std::size_t column, const std::string& what) {
  if (!reader_.readLine(line_)) {
    throw Failure(file(), reader_.nextLineNumber(), "the file ends before " + what);
  }
  return valueOf(line_, column, what);
}

Field LayoutReader::valueOf(const Line& line, std::size_t column, const std::string& what) {
  ColumnReading r = readColumn(line.text, column);
  if (!r.hasDigits) {
    warnings_.add(file(), line.number,
                  "no number at column " + std::to_string(column) + " for " + what + "; read as 0");
  } else if (r.wrapped) {
    warnings_.add(file(), line.number,
                  what + " does not fit in 32 bits; stored as " + std::to_string(r.value));
  }
  return {r.value, line.number};
}

std::string countText(std::int32_t count) {
  std::string s = std::to_string(count);
  if (count < 0) s += " (" + std::to_string(static_cast<std::uint32_t>(count)) + " as a count)";
  return s;
}

}  // namespace frame
