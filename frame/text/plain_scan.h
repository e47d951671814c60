// The scan that finds where plain text ends in a block of an info file:
// the bytes a line can be handed out of in place, without a look at each
// one, and the newlines among them. The line reader's shortcuts stand on
// it (line_reader.h). It requires nothing of the bytes; it reads [p, p + n)
// and nothing beyond, whatever the processor.
#ifndef FRAME_TEXT_PLAIN_SCAN_H_
#define FRAME_TEXT_PLAIN_SCAN_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "frame/base/ascii.h"

namespace frame {

// What scanPlain() found: the length of the plain start, and its newlines.
struct PlainScan {
  std::size_t bytes = 0;
  std::size_t newlines = 0;
};

// A keyword as the scan looks for it. Its bytes are compared after OR-ing
// in fold(): the lower-case bit for a letter looked for in either case
// (both cases of it then agree, and no other byte does), nothing for a byte
// that must be exact.
struct Mark {
  std::string_view keyword;
  bool anyCase = false;

  unsigned char fold(std::size_t i) const {
    return anyCase && isAsciiLetter(keyword[i]) ? kAsciiCaseBit : 0;
  }
  // The keyword's byte `i` as a byte of the text compares with it, folded.
  char want(std::size_t i) const { return static_cast<char>(keyword[i] | fold(i)); }
  bool matches(char c, std::size_t i) const { return static_cast<char>(c | fold(i)) == want(i); }

  // True when the keyword starts at p[i], or may start there but runs past n.
  bool at(const char* p, std::size_t i, std::size_t n) const {
    std::size_t room = std::min(n - i, keyword.size());
    for (std::size_t k = 0; k < room; ++k) {
      if (!matches(p[i + k], k)) return false;
    }
    return true;
  }
};

// The keywords of one scan. None when there are more than kMost, or one of
// them is empty: then no line can be skipped, and the scan finds only the
// bytes that end plain text.
struct Marks {
  static constexpr std::size_t kMost = 4;
  Mark mark[kMost];
  std::size_t count = 0;

  Marks(const std::string_view* keywords, std::size_t n, bool anyCase) {
    if (n > kMost) return;
    for (std::size_t i = 0; i < n; ++i) {
      if (keywords[i].empty()) {
        count = 0;
        return;
      }
      mark[count++] = Mark{keywords[i], anyCase};
    }
  }
};

// The plain start of [p, p + n) before the keywords of `marks`: the bytes up
// to the first 0x1A, NUL, carriage return that is not followed by a newline
// (a CR as the last byte counts as such), or occurrence of a keyword (one
// that runs past the end counts too, and a keyword looked for in any case
// matches in either), and the newlines among them.
PlainScan scanPlain(const char* p, std::size_t n, const Marks& marks);

}  // namespace frame

#endif  // FRAME_TEXT_PLAIN_SCAN_H_
