#include "frame/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "frame/diagnostic.h"
#include "tests/by_name.h"

namespace frame {
namespace {

// A source that hands out at most `chunk` bytes a read, as a pipe may.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t n) override {
    std::size_t got = std::min({n, chunk_, bytes_.size() - pos_});
    bytes_.copy(buffer, got, pos_);
    pos_ += got;
    return got;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

std::vector<std::string> piecesOf(const std::string& text, std::size_t chunk = 1 << 20) {
  LineReader reader(std::make_unique<ChunkedSource>(text, chunk), "t.sc_");
  std::vector<std::string> pieces;
  Line line;
  while (reader.readLine(line)) pieces.emplace_back(line.text);
  return pieces;
}

struct PiecesCase {
  const char* name;
  std::string text;
  std::vector<std::string> pieces;
};

class PiecesTest : public testing::TestWithParam<PiecesCase> {};

TEST_P(PiecesTest, HandsOutDosTextInPieces) {
  EXPECT_EQ(piecesOf(GetParam().text), GetParam().pieces);
  // However the bytes arrive, the pieces are the same.
  for (std::size_t chunk : {1, 2, 3, 7, 79, 80}) {
    EXPECT_EQ(piecesOf(GetParam().text, chunk), GetParam().pieces) << "chunk " << chunk;
  }
}

const std::string k79(79, 'x');

INSTANTIATE_TEST_SUITE_P(
    DosText, PiecesTest,
    testing::Values(
        PiecesCase{"empty", "", {}},
        PiecesCase{"crlf_and_lf_alike", "a\r\nb\nc\r\n", {"a\n", "b\n", "c\n"}},
        PiecesCase{"cr_dropped_anywhere", "\ra\rb\r\r\n\r", {"ab\n"}},
        PiecesCase{"only_crs", "\r\r\r\r", {}},
        PiecesCase{"ctrl_z_ends_file",
                   "a\n\x1A"
                   "b\n",
                   {"a\n"}},
        PiecesCase{"ctrl_z_mid_line",
                   "ab\x1A"
                   "cd\n",
                   {"ab"}},
        PiecesCase{"ctrl_z_first", std::string("\x1A") + "NUMBER\n", {}},
        PiecesCase{"last_line_without_newline", "a\nb", {"a\n", "b"}},
        PiecesCase{"empty_lines", "\n\n", {"\n", "\n"}},
        PiecesCase{"line_of_78", std::string(78, 'x') + "\n", {std::string(78, 'x') + "\n"}},
        PiecesCase{"line_of_79_leaves_newline_alone", k79 + "\n", {k79, "\n"}},
        PiecesCase{"line_of_80", k79 + "y\n", {k79, "y\n"}},
        PiecesCase{
            "line_of_100", k79 + std::string(21, 'y') + "\n", {k79, std::string(21, 'y') + "\n"}},
        PiecesCase{"line_of_200",
                   std::string(200, 'z'),
                   {std::string(79, 'z'), std::string(79, 'z'), std::string(42, 'z')}},
        PiecesCase{"cr_not_counted_in_79",
                   std::string(78, 'x') + "\r\r\n",
                   {std::string(78, 'x') + "\n"}}),
    ByName());

TEST(LineReaderTest, ReadsAcrossBlockBoundaries) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::vector<std::string> pieces = piecesOf(text);
  ASSERT_EQ(pieces.size(), 30000u);
  EXPECT_EQ(pieces[12345], "line 12345\n");
  EXPECT_EQ(pieces.back(), "line 29999\n");
}

TEST(LineReaderTest, NumbersLinesAsAnEditorShowsThem) {
  LineReader reader = LineReader::fromText(std::string(100, 'x') + "\nb\nc", "t.sc_");
  std::vector<long> numbers;
  Line line;
  while (reader.readLine(line)) numbers.push_back(line.number);
  EXPECT_EQ(numbers, (std::vector<long>{1, 1, 2, 3}));
  EXPECT_EQ(reader.nextLineNumber(), 4);  // behind the last line, which had no newline
}

TEST(LineReaderTest, EndOfFileLeavesTheLastPiece) {
  for (std::size_t chunk : {1, 5, 1 << 20}) {
    LineReader reader(std::make_unique<ChunkedSource>("last\r\n\r\r\r", chunk), "t.sc_");
    Line line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_EQ(line.text, "last\n");
    EXPECT_EQ(reader.nextLineNumber(), 2);
  }
}

// findLine() skips lines in place; it must find what reading every piece
// and testing it finds, at the same line, with the reader in the same state.
TEST(LineReaderTest, FindLineFindsWhatReadingEveryPieceFinds) {
  const std::string kw = "NUMBER OF CAMERA VIEWS";
  const std::vector<std::string> kinds = {
      "plain text line",
      "; " + kw + ": 2",           // the keyword
      "NUMBER OF\r CAMERA VIEWS",  // joined once the CR is dropped
      std::string(70, '.') + kw,   // cut by the 79-character piece boundary
      std::string(79, '.') + kw,   // whole in the second piece
      std::string(200, 'y'),      "number of camera views", "stray\rcarriage return", "",
  };
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    std::size_t lines = seed % 3 == 0 ? 20000 : 40;  // some beyond one block
    for (std::size_t i = 0; i < lines; ++i) {
      std::size_t kind = rng() % 100 < 90 ? (rng() % 2 ? 0 : 5) : rng() % kinds.size();
      text += kinds[kind];
      text += rng() % 2 ? "\r\n" : "\n";
      if (rng() % 5000 == 0) text += "\x1A";
    }
    if (rng() % 2) text.pop_back();  // sometimes no newline at the end
    std::size_t chunk = seed % 4 == 0 ? 1 + rng() % 100 : 1 << 20;

    LineReader fast(std::make_unique<ChunkedSource>(text, chunk), "t.sc_");
    LineReader slow(std::make_unique<ChunkedSource>(text, chunk), "t.sc_");
    for (int round = 0; round < 3; ++round) {  // find, then find again behind it
      Line a, b;
      bool foundFast = fast.findLine(kw, a);
      bool foundSlow = false;
      while (!foundSlow && slow.readLine(b)) foundSlow = hasKeyword(b.text, kw);
      ASSERT_EQ(foundFast, foundSlow) << "seed " << seed;
      ASSERT_EQ(fast.nextLineNumber(), slow.nextLineNumber()) << "seed " << seed;
      if (!foundFast) break;
      ASSERT_EQ(a.text, b.text) << "seed " << seed;
      ASSERT_EQ(a.number, b.number) << "seed " << seed;
      ASSERT_TRUE(fast.readLine(a) == slow.readLine(b));
      ASSERT_EQ(a.text, b.text) << "seed " << seed;
    }
  }
}

TEST(KeywordTest, IsAnExactCaseSensitiveSubstring) {
  const char* kw = "NUMBER OF CAMERA VIEWS";
  EXPECT_TRUE(hasKeyword("NUMBER OF CAMERA VIEWS: 2\n", kw));
  EXPECT_TRUE(hasKeyword("; the NUMBER OF CAMERA VIEWSxx", kw));
  EXPECT_FALSE(hasKeyword("Number Of Camera Views: 2\n", kw));
  EXPECT_FALSE(hasKeyword("NUMBER OF CAMERA VIEW", kw));
  EXPECT_FALSE(hasKeyword("NUMBER  OF CAMERA VIEWS", kw));
}

TEST(LineReaderTest, FindLineCountsEveryLineOfALongRunOfShortOnes) {
  // Thousands of one-byte lines: the scan counts newlines sixteen at a time
  // in byte-wide counters, which must be summed before they overflow.
  for (std::size_t lines : {std::size_t{255 * 16}, std::size_t{5001}, std::size_t{70000}}) {
    LineReader reader = LineReader::fromText(std::string(lines, '\n') + "xx KEY\n", "t.sc_");
    Line line;
    ASSERT_TRUE(reader.findLine("KEY", line));
    EXPECT_EQ(line.number, static_cast<long>(lines) + 1);
  }
}

TEST(LineReaderTest, TheEndLeavesTheLastPieceAsItWasWhenTheBlockIsRefilled) {
  // The second line is handed out in place in the block of the first read;
  // the read that finds the end (a Ctrl-Z) refills that block first.
  const std::string second = std::string(77, 'b') + "\n";
  LineReader reader(std::make_unique<ChunkedSource>("a\n" + second + "\x1Axyz\n", 80), "t.sc_");
  Line line;
  ASSERT_TRUE(reader.readLine(line));
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line.text, second);
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_EQ(line.text, second);
}

// What the reader refuses, however the bytes arrive: "" for nothing.
std::string refusalOf(const std::string& text, std::size_t chunk) {
  try {
    piecesOf(text, chunk);
  } catch (const Failure& f) {
    return std::to_string(f.where().line) + ": " + f.where().message.substr(0, 18);
  }
  return "";
}

TEST(TextHygieneTest, RefusesUtf16AndNulBytesAndSkipsAUtf8Mark) {
  const std::string utf16 = "0: is UTF-16 text (No";
  for (std::size_t chunk : {1, 2, 3, 80, 1 << 20}) {
    EXPECT_EQ(piecesOf("\xEF\xBB\xBF"
                       "ab\n",
                       chunk),
              std::vector<std::string>{"ab\n"});
    EXPECT_EQ(piecesOf("\xEF\xBB\xBF", chunk), std::vector<std::string>{});
    // Only a mark at the very start is one.
    EXPECT_EQ(piecesOf("a\n\xEF\xBB\xBF\n", chunk),
              (std::vector<std::string>{"a\n", "\xEF\xBB\xBF\n"}));
    EXPECT_EQ(refusalOf("\xFF\xFE", chunk), utf16);
    EXPECT_EQ(refusalOf("\xFE\xFFx", chunk), utf16);
    EXPECT_EQ(refusalOf(std::string("N\0U\0M\0B\0E\0R\0\r\0\n\0", 16), chunk), utf16);
    EXPECT_EQ(refusalOf(std::string("a\nb\nc\0d\n", 9), chunk), "3: holds NUL bytes: i");
    EXPECT_EQ(refusalOf(std::string("\0", 1), chunk), "1: holds NUL bytes: i");
  }
  LineReader reader = LineReader::fromText(std::string("a\n\0b\n", 5), "t.sc_");
  Line line;
  ASSERT_TRUE(reader.readLine(line));
  reader.acceptAnyBytes();
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line.text, std::string("\0b\n", 3));
}

}  // namespace
}  // namespace frame
