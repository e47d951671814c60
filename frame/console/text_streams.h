// The console's streams, without the standard library's iostreams: those
// build every facet of every locale when a program starts, which is a
// tenth of the time of a whole run that builds a track.
//
// OutStream takes bytes (UTF-8 text, or a file's bytes) and hands them to a
// write function in pieces: at flush(), or when its buffer is full. A write
// that fails leaves the stream failed (false) until clear(); what it held
// is dropped, not written again. With Hold::kUnfinishedLetters it holds
// back the first bytes of a letter whose last ones are still to come until
// they come, for a write function that converts letters (a Windows
// console); with Hold::kNothing every byte goes out at a flush, and a large
// write goes out in one piece.
//
// InStream gives bytes one at a time, so that a line read from it leaves
// what follows the line where the next reader finds it.
//
// StringOut and StringIn are the streams of a test: text kept in memory.
#ifndef FRAME_CONSOLE_TEXT_STREAMS_H_
#define FRAME_CONSOLE_TEXT_STREAMS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

class OutStream {
 public:
  // Writes all of `bytes`; false when they could not be written.
  using Write = std::function<bool(std::string_view bytes)>;
  enum class Hold { kNothing, kUnfinishedLetters };
  explicit OutStream(Write write, Hold hold = Hold::kNothing);
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  ~OutStream();  // flushes

  OutStream& operator<<(std::string_view bytes);
  OutStream& operator<<(const std::string& bytes) { return *this << std::string_view(bytes); }
  OutStream& operator<<(const char* bytes) { return *this << std::string_view(bytes); }
  OutStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
  // Writes what is held, but for an unfinished letter with
  // Hold::kUnfinishedLetters. False when this write, or one since clear(),
  // failed.
  bool flush();
  explicit operator bool() const { return good_; }
  void clear() { good_ = true; }
  // Flushes, then writes through `write` from now on.
  void redirect(Write write, Hold hold);

 private:
  static constexpr std::size_t kBufferSize = 1024;
  void writeOut();

  Write write_;
  Hold hold_;
  bool good_ = true;
  std::string held_;
};

class InStream {
 public:
  virtual ~InStream() = default;
  // The next byte, taken; nothing at the end of input, or when input can
  // no longer be read.
  std::optional<char> get();
  // The next byte, left to be taken; nothing at the end of input. It may
  // wait for input to come.
  std::optional<char> peek();

 protected:
  // One byte read from the source, or nothing at its end.
  virtual std::optional<char> readByte() = 0;

 private:
  std::optional<char> ahead_;
  bool peeked_ = false;
};

// One line of `in`: its end, LF or CR LF, is not part of it. At the end of
// input, what was read so far (an empty string if nothing).
std::string readLine(InStream& in);

class StringOut : public OutStream {
 public:
  StringOut();
  ~StringOut();
  // Everything written so far.
  const std::string& str();

 private:
  std::string text_;
};

class StringIn : public InStream {
 public:
  explicit StringIn(std::string text = "") : text_(std::move(text)) {}

 private:
  std::optional<char> readByte() override;
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace frame

#endif  // FRAME_CONSOLE_TEXT_STREAMS_H_
