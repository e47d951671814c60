// Text handed out in pieces as it is made, so that a text of any length
// (the decode of a large file) is never held whole: it collects what is
// added and hands it to its writer in pieces of about kPiece bytes.
#ifndef FRAME_BASE_TEXT_PIECES_H_
#define FRAME_BASE_TEXT_PIECES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace frame {

// Where a text goes, a piece at a time.
using TextWriter = std::function<void(std::string_view piece)>;

class TextPieces {
 public:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

  explicit TextPieces(const TextWriter& write) : write_(write) { text_.reserve(kPiece * 2); }

  TextPieces& operator+=(std::string_view more) {
    text_ += more;
    if (text_.size() >= kPiece) flush();
    return *this;
  }

  // Hands out what was added and not handed out yet: at the end.
  void flush() {
    if (!text_.empty()) write_(text_);
    text_.clear();
  }

 private:
  const TextWriter& write_;
  std::string text_;
};

}  // namespace frame

#endif  // FRAME_BASE_TEXT_PIECES_H_
