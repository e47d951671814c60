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
// With Hold::kNothing it holds nothing back, and hands a large write on as
// it is: standard output on POSIX, where bytes (decoded text) go out as
// they are.
class LetterBuffer : public std::streambuf {
 public:
  // Writes whole letters; false when they could not be written.
  using Write = std::function<bool(std::string_view text)>;
  enum class Hold { kUnfinishedLetters, kNothing };
  explicit LetterBuffer(Write write, Hold hold = Hold::kUnfinishedLetters);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool writeOut();

  Write write_;
  Hold hold_;
  char buffer_[1024];
};

}  // namespace frame

#endif  // FRAME_CONSOLE_LETTER_BUFFER_H_
