#include "frame/base/lower_case.h"

#include <algorithm>

#include "frame/base/ascii.h"

namespace frame {

bool equalNameNoCase(std::string_view a, std::string_view b) {
  // From the first letter beyond ASCII on, as lowerCase() has them, whose
  // lengths in bytes may differ.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (((static_cast<unsigned char>(a[i]) | static_cast<unsigned char>(b[i])) & 0x80) != 0) {
      return lowerCase(a.substr(i)) == lowerCase(b.substr(i));
    }
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return a.size() == b.size();
}

}  // namespace frame
