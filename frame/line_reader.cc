#include "frame/line_reader.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "frame/diagnostic.h"
#include "frame/os_file.h"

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

// True when `keyword` starts at p[i], or may start there but runs past n.
bool keywordAt(const char* p, std::size_t i, std::size_t n, std::string_view keyword) {
  std::size_t room = std::min(n - i, keyword.size());
  return std::memcmp(p + i, keyword.data(), room) == 0;
}

bool endsPlain(const char* p, std::size_t i, std::size_t n, std::string_view keyword) {
  char c = p[i];
  return c == '\x1A' || c == '\0' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n')) ||
         (c == keyword[0] && keywordAt(p, i, n, keyword));
}

// The plain start of [p, p + n) before `keyword`: the bytes up to the first
// 0x1A, NUL, carriage return that is not followed by a newline (a CR as the last
// byte counts as such), or occurrence of `keyword` (one that runs past the
// end counts too), and the newlines among them. In plain text a line's
// pieces are exactly its bytes, less the CR of its CR LF end; so a plain
// line holds the keyword in a piece only if it holds it in its bytes.
PlainScan scanPlain(const char* p, std::size_t n, std::string_view keyword) {
  PlainScan scan;
  std::size_t i = 0;
#ifdef __SSE2__
  // 16 bytes a step. Newlines are counted in byte lanes (each compare gives
  // -1 where it matches), summed up before a lane can overflow. The first
  // two letters of the keyword mark where it may stand.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(0x1A);
  const __m128i first = _mm_set1_epi8(keyword[0]);
  const __m128i second = _mm_set1_epi8(keyword.size() > 1 ? keyword[1] : 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero;
  int steps = 0;
  auto addLanes = [&] {
    __m128i sums = _mm_sad_epu8(lanes, zero);
    scan.newlines += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    lanes = zero;
    steps = 0;
  };
  for (; i + 17 <= n; i += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    __m128i stray = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
    __m128i start = _mm_cmpeq_epi8(here, first);
    if (keyword.size() > 1) start = _mm_and_si128(start, _mm_cmpeq_epi8(next, second));
    __m128i marks = _mm_or_si128(_mm_or_si128(stray, _mm_cmpeq_epi8(here, eof)), start);
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(here, zero));
    if (_mm_movemask_epi8(marks) != 0) {
      bool ends = false;
      for (std::size_t k = i; k < i + 16 && !ends; ++k) ends = endsPlain(p, k, n, keyword);
      if (ends) break;  // the byte loop below finds the place
    }
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(here, lf));
    if (++steps == 255) addLanes();
  }
  addLanes();
#endif
  for (; i < n && !endsPlain(p, i, n, keyword); ++i) {
    if (p[i] == '\n') ++scan.newlines;
  }
  scan.bytes = i;
  return scan;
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
    : source_(std::move(source)), name_(std::move(name)), block_(kBlockSize) {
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
  do {  // again when a byte-order mark was all the first read brought
    pos_ = 0;
    end_ = source_->read(block_.data(), block_.size());
    if (atFileStart_) startOfFile();
    if (end_ == 0) {
      ended_ = true;
      return false;
    }
  } while (pos_ == end_);
  return true;
}

void LineReader::lookAhead(std::size_t want) {
  want = std::min(want, block_.size());
  if (end_ - pos_ >= want || ended_ || !source_) return;
  keepLastPiece();
  std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  for (std::size_t got = 1; end_ < want && got > 0; end_ += got) {
    got = source_->read(block_.data() + end_, block_.size() - end_);
  }
}

void LineReader::startOfFile() {
  atFileStart_ = false;
  // The whole first block, however few bytes a read delivers: UTF-16 text
  // without a byte-order mark is told by the NULs of its ASCII characters,
  // which may stand far in (behind a first line of Cyrillic, say). It must
  // be told before anything is read as DOS text, where its bytes would end
  // lines (U+040A) or the file (U+041A, Cyrillic Ka, holds a 0x1A byte).
  lookAhead(block_.size());
  auto starts = [&](std::string_view mark) {
    return end_ >= mark.size() && std::memcmp(block_.data(), mark.data(), mark.size()) == 0;
  };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) refuseUtf16();
  if (std::memchr(block_.data(), '\0', end_) != nullptr && looksLikeUtf16(block_.data(), end_)) {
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
  if (looksLikeUtf16(block_.data() + pos_, std::min(end_ - pos_, kNulWindow))) {
    refuseUtf16();
  }
  throw Failure(name_, lineNumber_, "holds NUL bytes: it is not a text file");
}

bool LineReader::newlineAhead() {
  lookAhead(block_.size());
  const char* ahead = block_.data() + pos_;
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
  if (avail == 0) return false;
  char* start = block_.data() + pos_;
  auto* newline = static_cast<char*>(std::memchr(start, '\n', std::min(avail, kMaxPiece)));
  if (newline == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(newline - start);
  std::size_t body = length > 0 && start[length - 1] == '\r' ? length - 1 : length;
  if (std::memchr(start, '\r', body) != nullptr || std::memchr(start, '\x1A', length) != nullptr ||
      (refuseNul_ && std::memchr(start, '\0', length) != nullptr)) {
    return false;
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
      pos_ = end_ = 0;
      break;
    }
    scratch_.push_back(c);
    if (c == '\n') break;
  }
  if (scratch_.empty()) {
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

void LineReader::skipPlainLines(std::string_view keyword) {
  if (!atLineStart_ || pos_ == end_ || keyword.empty()) return;
  const char* start = block_.data() + pos_;
  std::size_t avail = end_ - pos_;
  // The whole plain lines before the keyword's first occurrence cannot hold
  // it: they are skipped as they stand.
  PlainScan plain = scanPlain(start, avail, keyword);
  const char* lastNewline = findLastNewline(start, plain.bytes);
  if (lastNewline == nullptr) return;
  pos_ += static_cast<std::size_t>(lastNewline - start) + 1;
  lineNumber_ += static_cast<LineNumber>(plain.newlines);
  sawNewline_ = true;
}

bool LineReader::findLine(std::string_view keyword, Line& line) {
  for (;;) {
    skipPlainLines(keyword);
    if (!readLine(line)) return false;
    if (hasKeyword(line.text, keyword)) return true;
  }
}

bool hasKeyword(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

}  // namespace frame
