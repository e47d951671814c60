// Checks of UTF-8 text, the encoding of every name and message inside the
// programs.
#ifndef FRAME_BASE_UTF8_H_
#define FRAME_BASE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace frame {

// True when `bytes` are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The length of `bytes` without an unfinished UTF-8 sequence at their end:
// the first bytes of a letter whose last ones are still to come, as a
// buffer flushed in the middle of a letter holds. Bytes that can never be
// part of a letter are not held back.
std::size_t completeUtf8Prefix(std::string_view bytes);

// The length of the UTF-8 sequence that starts with the byte `lead`, or 0
// when it starts none.
std::size_t utf8SequenceLength(unsigned char lead);

}  // namespace frame

#endif  // FRAME_BASE_UTF8_H_
