#include "frame/base/ascii.h"

namespace frame {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  // Byte by byte, with nothing allocated: the keyword watch asks it of lines.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace frame
