// A stream buffer that hands what is put into it to a write function in
// whole UTF-8 letters. On Windows, standard output and error write through
// one to a console window, converting to UTF-16 there: half a letter
// cannot be converted.
#ifndef FRAME_CONSOLE_LETTER_BUFFER_H_
#define FRAME_CONSOLE_LETTER_BUFFER_H_

#include <functional>
#include <streambuf>
#include <string_view>

namespace frame {

// At a flush, or when its buffer is full, the first bytes of a letter whose
// last ones are still to come are held back until they come. A write that
// fails fails the stream (its overflow or sync reports it).
class LetterBuffer : public std::streambuf {
 public:
  // Writes whole letters; false when they could not be written.
  using Write = std::function<bool(std::string_view text)>;
  explicit LetterBuffer(Write write);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool writeOut();

  Write write_;
  char buffer_[1024];
};

}  // namespace frame

#endif  // FRAME_CONSOLE_LETTER_BUFFER_H_
