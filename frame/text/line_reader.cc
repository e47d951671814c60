#include "frame/text/line_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__GLIBC__) && defined(__x86_64__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header is C, and clang takes no _Bool in C++ (g++ does).
#ifdef __clang__
#define _Bool bool  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#endif
#include <sys/platform/x86.h>
#ifdef __clang__
#undef _Bool
#endif
#define OQ_GLIBC_CPU_FEATURES 1
#endif

#include "frame/base/ascii.h"
#include "frame/base/diagnostic.h"
#include "frame/files/os_file.h"

namespace frame {
namespace {

// Bytes after the first NUL that tell UTF-16 text from a binary file.
constexpr std::size_t kNulWindow = 4096;

class FileSource : public ByteSource {
 public:
  explicit FileSource(File file) : file_(std::move(file)) {}
  std::size_t read(char* buffer, std::size_t n) override { return file_.read(buffer, n); }

 private:
  File file_;
};

// The last newline in [p, p + n), or nullptr.
const char* findLastNewline(const char* p, std::size_t n) {
#ifdef __GLIBC__
  return static_cast<const char*>(memrchr(p, '\n', n));
#else
  for (std::size_t i = n; i > 0; --i) {
    if (p[i - 1] == '\n') return p + i - 1;
  }
  return nullptr;
#endif
}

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

bool endsPlain(const char* p, std::size_t i, std::size_t n, const Marks& marks) {
  char c = p[i];
  if (c == '\x1A' || c == '\0' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n'))) return true;
  for (std::size_t m = 0; m < marks.count; ++m) {
    if (marks.mark[m].matches(c, 0) && marks.mark[m].at(p, i, n)) return true;
  }
  return false;
}

// The plain start of [p, p + n) before the keywords: the bytes up to the
// first 0x1A, NUL, carriage return that is not followed by a newline (a CR as
// the last byte counts as such), or occurrence of a keyword (one that runs
// past the end counts too), and the newlines among them. In plain text a
// line's pieces are exactly its bytes, less the CR of its CR LF end; so a
// plain line holds a keyword in a piece, or across two, only if it holds it
// in its bytes.
//
// kWidth bytes a step, in the compiler's vectors (one instruction each where
// the processor is that wide, two or more where it is not). Newlines are
// counted in byte lanes (a compare gives -1 where it matches), summed up
// before a lane can overflow. The first two letters of a keyword mark where
// it may stand; there the bytes are looked at one by one.
constexpr std::size_t kWidth = 32;
typedef char Bytes __attribute__((vector_size(kWidth)));
typedef unsigned char Lanes __attribute__((vector_size(kWidth)));  // counters that wrap
typedef std::uint64_t Words __attribute__((vector_size(kWidth)));

// The sum of the byte lanes of `lanes`, each counted as unsigned. (No helper
// takes or returns a vector by value where it may not be inlined: its
// calling convention would depend on the processor.)
[[gnu::always_inline]] inline std::size_t sumOfLanes(const Lanes& lanes) {
  Words w = reinterpret_cast<Words>(lanes);
  const std::uint64_t low = 0x00FF00FF00FF00FFull;
  w = (w & low) + ((w >> 8) & low);
  std::size_t sum = 0;
  for (std::size_t k = 0; k < kWidth / 8; ++k) {
    sum += static_cast<std::size_t>((w[k] * 0x0001000100010001ull) >> 48);
  }
  return sum;
}

// The scan for kMarks keywords (the number is fixed, so that the compiler
// keeps their vectors in registers).
template <std::size_t kMarks>
[[gnu::always_inline]] inline PlainScan scanPlainWith(const char* p, std::size_t n,
                                                      const Marks& marks) {
  const Bytes nul = {};
  const Bytes lf = nul + '\n', cr = nul + '\r', eof = nul + '\x1A';
  Bytes fold0[kMarks + 1], want0[kMarks + 1], fold1[kMarks + 1], want1[kMarks + 1];
  for (std::size_t m = 0; m < kMarks; ++m) {
    const Mark& mark = marks.mark[m];
    bool two = mark.keyword.size() > 1;
    fold0[m] = nul + static_cast<char>(mark.fold(0));
    want0[m] = nul + mark.want(0);
    // A keyword of one letter: any byte with every bit set is what it wants.
    const char all = static_cast<char>(0xFF);
    const char fold = two ? static_cast<char>(mark.fold(1)) : all;
    const char want = two ? mark.want(1) : all;
    fold1[m] = nul + fold;
    want1[m] = nul + want;
  }
  PlainScan scan;
  const Lanes none = {};
  Lanes lanes = none;
  int steps = 0;
  std::size_t i = 0;
  // Two vectors a step, tested at once.
  auto look = [&](const char* at, Bytes& newline, Bytes& found) {
    Bytes here, next;
    std::memcpy(&here, at, kWidth);
    std::memcpy(&next, at + 1, kWidth);
    newline = here == lf;
    found = ((here == cr) & ~(next == lf)) | (here == eof) | (here == nul);
    for (std::size_t m = 0; m < kMarks; ++m) {
      found |= ((here | fold0[m]) == want0[m]) & ((next | fold1[m]) == want1[m]);
    }
  };
  for (; i + 2 * kWidth + 1 <= n; i += 2 * kWidth) {
    Bytes newline[2], found[2];
    look(p + i, newline[0], found[0]);
    look(p + i + kWidth, newline[1], found[1]);
    Words any = reinterpret_cast<Words>(found[0] | found[1]);
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < kWidth / 8; ++k) seen |= any[k];
    if (seen != 0) {
      bool ends = false;
      for (std::size_t k = i; k < i + 2 * kWidth && !ends; ++k) ends = endsPlain(p, k, n, marks);
      if (ends) break;  // the byte loop below finds the place
    }
    lanes -= reinterpret_cast<Lanes>(newline[0]);
    lanes -= reinterpret_cast<Lanes>(newline[1]);
    if (++steps == 127) {
      scan.newlines += sumOfLanes(lanes);
      lanes = none;
      steps = 0;
    }
  }
  scan.newlines += sumOfLanes(lanes);
  for (; i < n && !endsPlain(p, i, n, marks); ++i) {
    if (p[i] == '\n') ++scan.newlines;
  }
  scan.bytes = i;
  return scan;
}

[[gnu::always_inline]] inline PlainScan scanPlainFor(const char* p, std::size_t n,
                                                     const Marks& marks) {
  switch (marks.count) {
    case 0:
      return scanPlainWith<0>(p, n, marks);
    case 1:
      return scanPlainWith<1>(p, n, marks);
    case 2:
      return scanPlainWith<2>(p, n, marks);
    case 3:
      return scanPlainWith<3>(p, n, marks);
    default:
      return scanPlainWith<Marks::kMost>(p, n, marks);
  }
}

// The scan for any processor. Its code is large (its vectors of 32 bytes
// are made of narrower ones), and stands in a function of its own: the
// choice of scan below stays small, and lies among the code that calls it,
// in pages that a run reads in anyway.
[[gnu::noinline]] PlainScan scanPlainAnywhere(const char* p, std::size_t n, const Marks& marks) {
  return scanPlainFor(p, n, marks);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same, where the processor has 32-byte vectors (AVX2): twice as fast.
__attribute__((target("avx2"))) PlainScan scanPlainAvx2(const char* p, std::size_t n,
                                                        const Marks& marks) {
  return scanPlainFor(p, n, marks);
}
#endif

PlainScan scanPlain(const char* p, std::size_t n, const Marks& marks) {
#if defined(__GNUC__) && defined(__x86_64__)
  // glibc has asked the processor already, as it starts; the compiler's
  // own query would link in a constructor that asks again at every start,
  // a dozen CPUID instructions that a virtual machine traps at microseconds
  // each.
#ifdef OQ_GLIBC_CPU_FEATURES
  static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
#else
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
#endif
  if (avx2) return scanPlainAvx2(p, n, marks);
#endif
  return scanPlainAnywhere(p, n, marks);
}

// True when [p, p + n) looks like UTF-16 text. In UTF-16 every character
// is two bytes, and the NUL bytes are the high bytes of ASCII characters
// (line ends, spaces, digits), so nearly all of them fall at one parity of
// the file offset, odd or even as the byte order and the offset at which
// the text starts are. Letters beyond Latin-1 (Cyrillic, CJK) have no NUL
// byte, but the line ends around them do. The numbers of a binary file are
// 32 bits wide, and the NULs of small ones come in runs, at both parities;
// a few NULs in a large text (or a single one) are stray ones.
bool looksLikeUtf16(const char* p, std::size_t n) {
  std::size_t nuls[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') ++nuls[i % 2];
  }
  std::size_t all = nuls[0] + nuls[1];
  std::size_t most = std::max(nuls[0], nuls[1]);
  return all >= 3 && most * 8 >= all * 7 && most * 64 >= n / 2;
}

}  // namespace

std::size_t MemorySource::read(char* buffer, std::size_t n) {
  std::size_t got = std::min(n, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, got);
  pos_ += got;
  return got;
}

LineReader::LineReader(std::unique_ptr<ByteSource> source, std::string name)
    // The block is not cleared: only the bytes the source delivers are read.
    : source_(std::move(source)), name_(std::move(name)), block_(new char[kBlockSize]) {
  piece_.reserve(kMaxPiece);
  scratch_.reserve(kMaxPiece);
}

LineReader LineReader::open(const std::string& path) {
  return LineReader(std::make_unique<FileSource>(File::openForReading(path)), path);
}

LineReader LineReader::fromText(std::string text, std::string name) {
  return LineReader(std::make_unique<MemorySource>(std::move(text)), std::move(name));
}

// The last piece may stand in the block that is about to be overwritten;
// keep it, so that a read that finds the end leaves it as it was.
void LineReader::keepLastPiece() {
  if (!last_.empty() && last_.data() != piece_.data()) {
    piece_.assign(last_);
    last_ = piece_;
  }
}

bool LineReader::fill() {
  if (ended_ || !source_) return false;
  keepLastPiece();
  plainUntil_ = 0;
  do {  // again when a byte-order mark was all the first read brought
    pos_ = 0;
    end_ = source_->read(block_.get(), kBlockSize);
    if (atFileStart_) startOfFile();
    if (end_ == 0) {
      ended_ = true;
      return false;
    }
  } while (pos_ == end_);
  return true;
}

void LineReader::lookAhead(std::size_t want) {
  want = std::min(want, kBlockSize);
  if (end_ - pos_ >= want || ended_ || !source_) return;
  keepLastPiece();
  plainUntil_ = 0;
  std::memmove(block_.get(), block_.get() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  for (std::size_t got = 1; end_ < want && got > 0; end_ += got) {
    got = source_->read(block_.get() + end_, kBlockSize - end_);
  }
}

void LineReader::startOfFile() {
  atFileStart_ = false;
  // The whole first block, however few bytes a read delivers: UTF-16 text
  // without a byte-order mark is told by the NULs of its ASCII characters,
  // which may stand far in (behind a first line of Cyrillic, say). It must
  // be told before anything is read as DOS text, where its bytes would end
  // lines (U+040A) or the file (U+041A, Cyrillic Ka, holds a 0x1A byte).
  lookAhead(kBlockSize);
  auto starts = [&](std::string_view mark) {
    return end_ >= mark.size() && std::memcmp(block_.get(), mark.data(), mark.size()) == 0;
  };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) refuseUtf16();
  if (std::memchr(block_.get(), '\0', end_) != nullptr && looksLikeUtf16(block_.get(), end_)) {
    refuseUtf16();
  }
  if (starts("\xEF\xBB\xBF")) pos_ = 3;
}

void LineReader::refuseUtf16() const {
  throw Failure(name_,
                "is UTF-16 text (Notepad calls it \"Unicode\"), which cannot be read here: "
                "save it as ANSI or UTF-8 text and try again");
}

void LineReader::refuseNul(std::size_t at) {
  // The first NUL of the file: UTF-16 text may start here (appended to an
  // ANSI file, as PowerShell's >> does), so what follows it decides.
  pos_ = at;
  lookAhead(kNulWindow);
  if (looksLikeUtf16(block_.get() + pos_, std::min(end_ - pos_, kNulWindow))) {
    refuseUtf16();
  }
  throw Failure(name_, lineNumber_, "holds NUL bytes: it is not a text file");
}

bool LineReader::newlineAhead() {
  lookAhead(kBlockSize);
  const char* ahead = block_.get() + pos_;
  const void* eof = std::memchr(ahead, '\x1A', end_ - pos_);
  std::size_t text =
      eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - ahead) : end_ - pos_;
  return std::memchr(ahead, '\n', text) != nullptr;
}

void LineReader::refuseOldMacText() const {
  throw Failure(name_,
                "has old Mac line ends (CR alone, no line feeds), so it reads as one line: save "
                "it with Windows (CR LF) line ends");
}

void LineReader::handOut(std::string_view piece, Line& line) {
  last_ = piece;
  line.text = piece;
  line.number = lineNumber_;
  atLineStart_ = piece.back() == '\n';
  if (atLineStart_) {
    ++lineNumber_;
    sawNewline_ = true;
  }
}

bool LineReader::takeInPlace(Line& line) {
  std::size_t avail = end_ - pos_;
  if (avail == 0 || !shortcuts_) return false;
  char* start = block_.get() + pos_;
  auto* newline = static_cast<char*>(std::memchr(start, '\n', std::min(avail, kMaxPiece)));
  if (newline == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(newline - start);
  std::size_t body = length > 0 && start[length - 1] == '\r' ? length - 1 : length;
  if (pos_ + length >= plainUntil_) {
    // Past the plain bytes known: the rest of the block is scanned once for
    // the next byte that is not plain, instead of each line for each kind.
    if (pos_ >= plainUntil_)
      plainUntil_ = pos_ + scanPlain(start, avail, Marks(nullptr, 0, false)).bytes;
    if (pos_ + length >= plainUntil_ &&
        (std::memchr(start, '\r', body) != nullptr ||
         std::memchr(start, '\x1A', length) != nullptr ||
         (refuseNul_ && std::memchr(start, '\0', length) != nullptr))) {
      return false;
    }
  }
  start[body] = '\n';  // over the CR of a CR LF end, so that the piece is contiguous
  pos_ += length + 1;
  handOut(std::string_view(start, body + 1), line);
  return true;
}

bool LineReader::readLine(Line& line) {
  // Most lines lie whole in the block and hold no CR but their last: they
  // are handed out in place. The rest are collected byte by byte.
  if (takeInPlace(line)) return true;
  scratch_.clear();
  while (scratch_.size() < kMaxPiece) {
    if (pos_ == end_ && !fill()) break;
    char c = block_[pos_++];
    if (c == '\r') {
      droppedCr_ = true;
      continue;
    }
    if (c == '\0' && refuseNul_) refuseNul(pos_ - 1);
    if (c == '\x1A') {  // DOS end-of-file mark
      ended_ = true;
      pos_ = end_ = plainUntil_ = 0;
      break;
    }
    scratch_.push_back(c);
    if (c == '\n') break;
  }
  if (scratch_.empty()) {
    // Nothing but CRs before the end: empty lines with old Mac line ends.
    if (droppedCr_ && !sawNewline_) refuseOldMacText();
    if (!atLineStart_) {  // the last line had no newline
      ++lineNumber_;
      atLineStart_ = true;
    }
    line.text = last_;
    return false;
  }
  // Before the first newline, a piece without one that lost a CR: a CR
  // that stood alone, followed by something else than a newline. If no
  // newline follows either, in the rest of the block, the file's lines end
  // in CR alone, as on the Macs of old, and it would read as one line cut
  // into pieces.
  if (droppedCr_ && !sawNewline_ && scratch_.back() != '\n' && !newlineAhead()) {
    refuseOldMacText();
  }
  piece_.swap(scratch_);
  handOut(piece_, line);
  return true;
}

void LineReader::skipPlainLines(const std::string_view* keywords, std::size_t n, bool anyCase) {
  if (!atLineStart_ || pos_ == end_ || !shortcuts_) return;
  Marks marks(keywords, n, anyCase);
  if (marks.count == 0) return;
  const char* start = block_.get() + pos_;
  std::size_t avail = end_ - pos_;
  // The whole plain lines before a keyword's first occurrence cannot hold
  // it: they are skipped as they stand.
  PlainScan plain = scanPlain(start, avail, marks);
  const char* lastNewline = findLastNewline(start, plain.bytes);
  if (lastNewline == nullptr) return;
  pos_ += static_cast<std::size_t>(lastNewline - start) + 1;
  lineNumber_ += static_cast<LineNumber>(plain.newlines);
  sawNewline_ = true;
}

bool LineReader::findLine(std::string_view keyword, Line& line) {
  for (;;) {
    skipPlainLines(&keyword, 1, false);
    if (!readLine(line)) return false;
    if (hasKeyword(line.text, keyword)) return true;
  }
}

bool LineReader::readLineNear(const std::vector<std::string_view>& keywords, Line& line) {
  skipPlainLines(keywords.data(), keywords.size(), true);
  return readLine(line);
}

bool hasKeyword(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

}  // namespace frame
