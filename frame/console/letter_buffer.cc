#include "frame/console/letter_buffer.h"

#include <cstring>
#include <utility>

#include "frame/base/utf8.h"

namespace frame {

LetterBuffer::LetterBuffer(Write write, Hold hold) : write_(std::move(write)), hold_(hold) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

std::streamsize LetterBuffer::xsputn(const char* s, std::streamsize n) {
  // A large write in one piece, not in pieces of the buffer's size: a
  // system call each.
  if (hold_ == Hold::kNothing && n >= static_cast<std::streamsize>(sizeof buffer_)) {
    if (!writeOut()) return 0;
    return write_(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
  }
  return std::streambuf::xsputn(s, n);
}

LetterBuffer::int_type LetterBuffer::overflow(int_type c) {
  if (!writeOut()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int LetterBuffer::sync() { return writeOut() ? 0 : -1; }

bool LetterBuffer::writeOut() {
  std::size_t held = static_cast<std::size_t>(pptr() - pbase());
  std::size_t whole =
      hold_ == Hold::kNothing ? held : completeUtf8Prefix(std::string_view(pbase(), held));
  bool ok = whole == 0 || write_(std::string_view(pbase(), whole));
  // The unfinished letter, at most 3 bytes, moves to the front.
  std::memmove(buffer_, buffer_ + whole, held - whole);
  setp(buffer_, buffer_ + sizeof buffer_);
  pbump(static_cast<int>(held - whole));
  return ok;
}

}  // namespace frame
