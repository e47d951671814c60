#include "frame/files/path_parts.h"

namespace frame {

// Windows takes '/' as well as its own '\\', and a drive's ':' ends the
// folder part of "C:track7.sc_" (the current folder of drive C).
bool isSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

std::size_t lengthOfName(std::string_view name) {
  std::size_t length = 0;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++length;  // a byte that starts a character
    if (byte >= 0xF0) ++length;           // a character beyond U+FFFF: a surrogate pair
  }
  return length;
}

char systemSeparator() { return '\\'; }

}  // namespace frame
