#include "frame/text/line_reader.h"

#include <algorithm>
#include <cstring>

#include "frame/base/diagnostic.h"
#include "frame/files/os_file.h"
#include "frame/files/read_witness.h"
#include "frame/text/plain_scan.h"

namespace frame {
namespace {

// Bytes after the first NUL that tell UTF-16 text from a binary file.
constexpr std::size_t kNulWindow = 4096;

class FileSource : public ByteSource {
 public:
  FileSource(File file, ReadWitness* witness) : file_(std::move(file)), witness_(witness) {}
  std::size_t read(char* buffer, std::size_t n) override {
    std::size_t got = file_.read(buffer, n);
    if (witness_ != nullptr) witness_->saw(buffer, got);
    return got;
  }

 private:
  File file_;
  ReadWitness* witness_;  // of a run that checks the read (read_witness.h)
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

LineReader::LineReader(std::unique_ptr<ByteSource> source, std::string name, Shortcuts shortcuts)
    // The block is not cleared: only the bytes the source delivers are read.
    : source_(std::move(source)),
      name_(std::move(name)),
      block_(new char[kBlockSize]),
      shortcuts_(shortcuts == Shortcuts::kTake) {
  piece_.reserve(kMaxPiece);
  scratch_.reserve(kMaxPiece);
}

LineReader LineReader::open(const std::string& path) {
  return LineReader(std::make_unique<FileSource>(File::openForReading(path), ReadWitness::of(path)),
                    path);
}

LineReader LineReader::fromText(std::string text, std::string name, Shortcuts shortcuts) {
  return LineReader(std::make_unique<MemorySource>(std::move(text)), std::move(name), shortcuts);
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
