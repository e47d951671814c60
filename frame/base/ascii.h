// Letter case of ASCII text, and of ASCII alone: the names and keywords of
// these formats are DOS's, where 'A' to 'Z' and 'a' to 'z' are the letters
// that have a case. Every other byte, those of UTF-8 letters included, is
// left as it is and compared exactly. Nothing here allocates but the one
// function that returns a string.
#ifndef FRAME_BASE_ASCII_H_
#define FRAME_BASE_ASCII_H_

#include <string>
#include <string_view>

namespace frame {

// The bit that tells the two cases of an ASCII letter apart: set, the
// letter is lower case.
constexpr unsigned char kAsciiCaseBit = 0x20;

// True for 'A' to 'Z' and 'a' to 'z'.
constexpr bool isAsciiLetter(char c) {
  const char lower = static_cast<char>(c | kAsciiCaseBit);
  return lower >= 'a' && lower <= 'z';
}

// `c` in lower case when it is 'A' to 'Z'; any other byte as it is.
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with every byte 'A' to 'Z' turned into lower case.
std::string lowerAscii(std::string_view s);

// True when `a` and `b` are equal after lowerAscii(), byte for byte.
bool equalNoCase(std::string_view a, std::string_view b);

}  // namespace frame

#endif  // FRAME_BASE_ASCII_H_
