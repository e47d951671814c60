#include "frame/line_reader.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "frame/os_file.h"

namespace frame {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

class FileSource : public ByteSource {
 public:
  explicit FileSource(File file) : file_(std::move(file)) {}
  std::size_t read(char* buffer, std::size_t n) override { return file_.read(buffer, n); }

 private:
  File file_;
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where `needle` first occurs in [p, p + n), or nullptr.
const char* findBytes(const char* p, std::size_t n, std::string_view needle) {
#ifdef __GLIBC__
  return static_cast<const char*>(memmem(p, n, needle.data(), needle.size()));
#else
  std::size_t at = std::string_view(p, n).find(needle);
  return at == std::string_view::npos ? nullptr : p + at;
#endif
}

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

// The plain start of [p, p + n): the bytes up to the first 0x1A or carriage
// return that is not followed by a newline (a CR as the last byte counts as
// such), and the newlines among them. In plain text a line's pieces are
// exactly its bytes, less the CR of its CR LF end.
struct PlainScan {
  std::size_t bytes = 0;
  std::size_t newlines = 0;
};

PlainScan scanPlain(const char* p, std::size_t n) {
  PlainScan scan;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(0x1A);
  for (; i + 17 <= n; i += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    unsigned newlines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
    unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, eof)));
    unsigned crlf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
    unsigned stop = ends | (crs & ~crlf);
    if (stop != 0) {
      unsigned before = (1u << __builtin_ctz(stop)) - 1;
      scan.newlines += static_cast<std::size_t>(__builtin_popcount(newlines & before));
      scan.bytes = i + static_cast<std::size_t>(__builtin_ctz(stop));
      return scan;
    }
    scan.newlines += static_cast<std::size_t>(__builtin_popcount(newlines));
  }
#endif
  for (; i < n; ++i) {
    char c = p[i];
    if (c == '\x1A' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n'))) break;
    if (c == '\n') ++scan.newlines;
  }
  scan.bytes = i;
  return scan;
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

bool LineReader::fill() {
  if (ended_ || !source_) return false;
  // The last piece may stand in the block that is about to be overwritten;
  // keep it, so that a read that finds the end leaves it as it was.
  if (!last_.empty() && last_.data() != piece_.data()) {
    piece_.assign(last_);
    last_ = piece_;
  }
  pos_ = 0;
  end_ = source_->read(block_.data(), block_.size());
  if (end_ == 0) ended_ = true;
  return end_ > 0;
}

void LineReader::handOut(std::string_view piece, Line& line) {
  last_ = piece;
  line.text = piece;
  line.number = lineNumber_;
  atLineStart_ = piece.back() == '\n';
  if (atLineStart_) ++lineNumber_;
}

bool LineReader::takeInPlace(Line& line) {
  std::size_t avail = end_ - pos_;
  if (avail == 0) return false;
  char* start = block_.data() + pos_;
  auto* newline = static_cast<char*>(std::memchr(start, '\n', std::min(avail, kMaxPiece)));
  if (newline == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(newline - start);
  std::size_t body = length > 0 && start[length - 1] == '\r' ? length - 1 : length;
  if (std::memchr(start, '\r', body) != nullptr || std::memchr(start, '\x1A', length) != nullptr) {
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
    if (c == '\r') continue;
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
  piece_.swap(scratch_);
  handOut(piece_, line);
  return true;
}

void LineReader::skipPlainLines(std::string_view keyword) {
  if (!atLineStart_ || pos_ == end_ || keyword.empty()) return;
  const char* start = block_.data() + pos_;
  std::size_t avail = end_ - pos_;
  // Whole lines before the first occurrence of the keyword in the block
  // cannot hold it, as long as they are plain: no CR could be dropped to
  // join its letters, and no piece boundary matters.
  const char* hit = findBytes(start, avail, keyword);
  PlainScan plain = scanPlain(start, hit != nullptr ? static_cast<std::size_t>(hit - start) : avail);
  const char* lastNewline = findLastNewline(start, plain.bytes);
  if (lastNewline == nullptr) return;
  pos_ += static_cast<std::size_t>(lastNewline - start) + 1;
  lineNumber_ += static_cast<long>(plain.newlines);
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

ColumnReading readColumn(std::string_view line, std::size_t column) {
  ColumnReading r;
  std::size_t i = column;
  while (i < line.size() && isSpace(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::uint32_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    std::uint64_t next = std::uint64_t{value} * 10 + static_cast<std::uint32_t>(line[i] - '0');
    if (next > 0xFFFFFFFFu) r.wrapped = true;
    value = static_cast<std::uint32_t>(next);
    r.hasDigits = true;
  }
  if (negative) value = 0u - value;
  r.value = static_cast<std::int32_t>(value);
  return r;
}

}  // namespace frame
