#include "frame/text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "tests/by_name.h"
#include "tests/chunked_source.h"

namespace frame {
namespace {

std::vector<std::string> piecesOf(const std::string& text, std::size_t chunk = 1 << 20) {
  LineReader reader(std::make_unique<ChunkedSource>(text, chunk), "t.sc_");
  std::vector<std::string> pieces;
  Line line;
  while (reader.readLine(line)) pieces.emplace_back(line.text);
  return pieces;
}

struct PiecesCase {
  std::string name;
  std::string text;
  std::vector<std::string> pieces;
};

class PiecesTest : public testing::TestWithParam<PiecesCase> {};

TEST_P(PiecesTest, HandsOutDosTextInPieces) {
  EXPECT_EQ(piecesOf(GetParam().text), GetParam().pieces);
  // However the bytes arrive, the pieces are the same.
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 79u, 80u}) {
    EXPECT_EQ(piecesOf(GetParam().text, chunk), GetParam().pieces) << "chunk " << chunk;
  }
}

const std::string k79(79, 'x');

// `bytes` bytes of short lines (of at most 10 bytes each), and their pieces:
// what stands in front of the line a case is about.
PiecesCase shortLines(std::size_t bytes) {
  PiecesCase lines;
  if (bytes % 10 != 0) lines.pieces.push_back(std::string(bytes % 10 - 1, 'a') + "\n");
  for (std::size_t i = 0; i < bytes / 10; ++i) {
    lines.pieces.push_back("line " + std::to_string(1000 + i % 9000) + "\n");
  }
  for (const std::string& piece : lines.pieces) lines.text += piece;
  return lines;
}

// The pieces of a line of `length` characters and the line end `end`.
std::vector<std::string> piecesOfLine(std::size_t length, const std::string& end) {
  std::vector<std::string> pieces;
  std::string line(length, 'x');
  for (std::size_t i = 0; i < length; i += LineReader::kMaxPiece) {
    pieces.push_back(line.substr(i, LineReader::kMaxPiece));
  }
  std::string newline = end.empty() ? "" : "\n";
  if (pieces.empty() || pieces.back().size() == LineReader::kMaxPiece) {
    if (!newline.empty()) pieces.push_back(newline);
  } else {
    pieces.back() += newline;
  }
  return pieces;
}

// Lines of 78, 79 and 80 characters that are not the first line of the file
// (which is always collected byte by byte): in the middle of a block, where
// a line that fits is handed out in place, at the end of the file, and
// around the end of the first block read.
std::vector<PiecesCase> linesAfterTheFirst() {
  std::vector<PiecesCase> cases;
  const std::size_t block = LineReader::kBlockSize;
  for (std::size_t length : {78u, 79u, 80u}) {
    for (const std::string end : {"\n", "\r\n", ""}) {
      const std::string kind = "line_of_" + std::to_string(length) +
                               (end == "\n"   ? "_lf"
                                : end.empty() ? "_without_newline"
                                              : "_crlf");
      const std::string line = std::string(length, 'x') + end;
      const std::vector<std::string> pieces = piecesOfLine(length, end);
      auto add = [&](const std::string& where, std::size_t before, const std::string& after) {
        PiecesCase c = shortLines(before);
        c.name = kind;
        c.name += "_" + where;
        c.text += line + after;
        c.pieces.insert(c.pieces.end(), pieces.begin(), pieces.end());
        if (!after.empty()) c.pieces.push_back(after);
        cases.push_back(c);
      };
      if (end.empty()) {  // the last line of the file
        add("last_in_the_block", 12, "");
        add("last_ending_at_the_block_end", block - length, "");
        add("last_opening_the_second_block", block, "");
        continue;
      }
      add("second_in_the_block", 2, "next\n");
      add("last_in_the_block", 12, "");
      add("ending_at_the_block_end", block - line.size(), "next\n");
      add("with_its_newline_opening_the_second_block", block - length, "next\n");
      if (end.size() == 2) {
        add("with_its_lf_opening_the_second_block", block - length - 1, "next\n");
      }
      add("with_its_last_character_in_the_second_block", block - length + 1, "next\n");
      add("across_the_block_end", block - length / 2, "next\n");
      add("opening_the_second_block", block, "next\n");
    }
  }
  // A short last block, read over the first: behind its last line (which
  // has no newline) stand the first block's bytes, newlines among them.
  PiecesCase stale = shortLines(block);
  stale.name = "short_last_block_without_newline";
  stale.text += "a\n" + std::string(40, 'x');
  stale.pieces.push_back("a\n");
  stale.pieces.push_back(std::string(40, 'x'));
  cases.push_back(stale);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LinesAfterTheFirst, PiecesTest, testing::ValuesIn(linesAfterTheFirst()),
                         ByName());

INSTANTIATE_TEST_SUITE_P(
    DosText, PiecesTest,
    testing::Values(
        PiecesCase{"empty", "", {}},
        PiecesCase{"crlf_and_lf_alike", "a\r\nb\nc\r\n", {"a\n", "b\n", "c\n"}},
        PiecesCase{"cr_dropped_anywhere", "\ra\rb\r\r\n\r", {"ab\n"}},
        // CRs alone, with no newline at all, are refused as old Mac text.
        PiecesCase{"only_crs_before_a_newline", "\r\r\r\r\n", {"\n"}},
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
        PiecesCase{
            "cr_not_counted_in_79", std::string(78, 'x') + "\r\r\n", {std::string(78, 'x') + "\n"}},
        // A stray CR is no old Mac line end when a newline follows it.
        PiecesCase{"stray_cr_in_lf_lines", "a\nb\rc\nd\re", {"a\n", "bc\n", "de"}},
        PiecesCase{"stray_cr_in_the_first_line", "a\rb\r\nc\n", {"ab\n", "c\n"}},
        PiecesCase{"stray_cr_in_a_long_first_line",
                   "x\r" + std::string(100, 'y') + "\n",
                   {"x" + std::string(78, 'y'), std::string(22, 'y') + "\n"}}),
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
  std::vector<LineNumber> numbers;
  Line line;
  while (reader.readLine(line)) numbers.push_back(line.number);
  EXPECT_EQ(numbers, (std::vector<LineNumber>{1, 1, 2, 3}));
  EXPECT_EQ(reader.nextLineNumber(), 4);  // behind the last line, which had no newline
}

TEST(LineReaderTest, EndOfFileLeavesTheLastPiece) {
  for (std::size_t chunk : {1u, 5u, 1u << 20}) {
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
  for (std::size_t lines : {std::size_t{255} * 16, std::size_t{5001}, std::size_t{70000}}) {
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

// A file whose lines end in CR alone, as on the Macs of old, would read as
// one long line in pieces; it is refused as soon as the first piece without
// a newline has lost a CR, however the bytes arrive.
TEST(TextHygieneTest, RefusesOldMacLineEnds) {
  const std::string message =
      "has old Mac line ends (CR alone, no line feeds), so it reads as one line: save it with "
      "Windows (CR LF) line ends";
  const std::string scr = "; camera views\rNUMBER OF CAMERA VIEWS  1\rentries  1\r";
  for (const std::string& text :
       {scr, "\xEF\xBB\xBF" + scr, scr + "\x1A\n", std::string("a\r"), k79 + "y\rz\r",
        "a\r" + std::string(78, 'x') + "\x1A\n", "\r\r" + scr + std::string(40000, 'x'),
        // What stands behind the end of the text is not looked at.
        std::string("abc\r\x1Axyz\n"), "abc\r" + std::string(90, 'x') + "\x1Axyz\n",
        // Nothing but empty lines, however few.
        std::string("\r"), std::string(200, '\r'), std::string("\xEF\xBB\xBF\r\r"),
        std::string("\r\r\x1A\n")}) {
    for (std::size_t chunk : {1u, 2u, 7u, 80u, 1u << 20}) {
      SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + " chunk " + std::to_string(chunk));
      try {
        piecesOf(text, chunk);
        ADD_FAILURE() << "read without an error";
      } catch (const Failure& f) {
        EXPECT_EQ(f.where().file, "t.sc_");
        EXPECT_EQ(f.where().line, 0);
        EXPECT_EQ(f.where().message, message);
      }
    }
  }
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

// UTF-16 text: each code unit, low byte first unless `bigEndian`.
std::string utf16(const std::u16string& text, bool bigEndian = false) {
  std::string bytes;
  for (char16_t unit : text) {
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// UTF-16 without a byte-order mark, whatever its letters and wherever its
// first NUL stands; and NUL bytes that are no UTF-16.
TEST(TextHygieneTest, TellsUtf16FromOtherNulBytes) {
  const std::string kUtf16 = "0: is UTF-16 text (No";
  const std::string kNul = ": holds NUL bytes: i";
  // "; Камеры трека" (the track's cameras), and the same in Chinese.
  const std::u16string cyrillic =
      u"; \u041a\u0430\u043c\u0435\u0440\u044b \u0442\u0440\u0435\u043a\u0430\r\n";
  const std::u16string chinese = u"; \u8f68\u9053\u7684\u6444\u50cf\u673a\r\n";
  const std::u16string lines = u"NUMBER OF CAMERAS: 1\r\nCamera 1\r\n";
  // A first line of 40 Cyrillic letters (no Ka, U+041A, whose low byte is
  // 0x1A): its 80 bytes hold no NUL.
  const std::u16string longLine = std::u16string(40, u'\u0431') + u"\r\n" + lines;  // б
  // The same with Ka: read as DOS text, it would end at its first byte.
  const std::u16string longKaLine = std::u16string(40, u'\u041a') + u"\r\n" + lines;
  const std::string ansi = "; written with a DOS editor, then added to from PowerShell\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {"cyrillic", utf16(cyrillic + lines), kUtf16},
      // Read as DOS text, Ka's 0x1A byte would end the file at once.
      {"cyrillic_ka_first", utf16(u"\u041a\u0430\u043c\u0435\u0440\u0430 1\r\n" + lines), kUtf16},
      {"cyrillic_big_endian", utf16(cyrillic + lines, true), kUtf16},
      {"chinese", utf16(chinese + lines), kUtf16},
      {"chinese_big_endian", utf16(chinese + lines, true), kUtf16},
      {"first_nul_behind_64_bytes", utf16(longLine), kUtf16},
      {"first_nul_behind_64_bytes_big_endian", utf16(longLine, true), kUtf16},
      {"first_nul_behind_64_bytes_of_ka", utf16(longKaLine), kUtf16},
      // Appended to ANSI text, at an odd offset and at an even one.
      {"appended_at_an_odd_offset", ansi + "x\r\n" + utf16(lines), kUtf16},
      {"appended_at_an_even_offset", ansi + utf16(cyrillic + lines), kUtf16},
      {"appended_behind_a_block", std::string(40000, '\n') + utf16(u"; " + longLine), kUtf16},
      // 32-bit numbers: their NULs come in runs, at both parities.
      {"binary_numbers", std::string("\x02\0\0\0\x90\x01\0\0\xF4\xFF\xFF\xFF", 12), "1" + kNul},
      // A few NULs at one parity in a large text are stray ones.
      {"stray_nuls",
       std::string("a\nb\0\n", 5) + std::string(1000, 'c') + std::string("\0d\0\n", 4), "2" + kNul},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {1u, 2u, 3u, 80u, 1u << 20}) {
      EXPECT_EQ(refusalOf(c.text, chunk), c.refusal) << c.name << ", chunk " << chunk;
    }
  }
}

TEST(TextHygieneTest, RefusesUtf16AndNulBytesAndSkipsAUtf8Mark) {
  const std::string utf16 = "0: is UTF-16 text (No";
  for (std::size_t chunk : {1u, 2u, 3u, 80u, 1u << 20}) {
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
    EXPECT_EQ(refusalOf(std::string("a\nb\nc\0d\n", 8), chunk), "3: holds NUL bytes: i");
    EXPECT_EQ(refusalOf(std::string("\0", 1), chunk), "1: holds NUL bytes: i");
  }
  LineReader reader = LineReader::fromText(std::string("a\n\0b\n", 5), "t.sc_");
  Line line;
  ASSERT_TRUE(reader.readLine(line));
  reader.acceptAnyBytes();
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line.text, std::string("\0b\n", 3));
}

// Plain lines that fill a whole block, the way the source hands it over,
// up to a CR at its very last byte: the scan for plain bytes stops at the
// block's end and reads no byte behind it (under the sanitizers, a read
// past the block fails the test). A CR LF split by the block's end is one
// line end.
TEST(LineReaderTest, APlainBlockEndingInACrIsReadToItsEndAndNoFurther) {
  const std::size_t block = LineReader::kBlockSize;
  // `bytes` of plain lines. The first is read byte by byte, as the block
  // is filled; the scan then starts behind it, and its length decides how
  // the scan's steps meet the block's end: some lengths each way.
  std::size_t first = 0;
  auto plainLines = [&](std::size_t bytes) {
    std::string text = std::string(first - 2, '-') + "\r\n";
    for (int i = 0; text.size() + 40 < bytes; ++i)
      text += "  field " + std::to_string(i) + " : 12\r\n";
    return text + std::string(bytes - text.size() - 2, 'x');
  };
  for (std::size_t length : std::vector<std::size_t>{62, 63, 64, 65, 66}) {
    first = length;
    struct Case {
      const char* name;
      std::string text;
      std::string last;  // the last piece
    };
    for (const Case& c : std::vector<Case>{
             {"a block whose last byte is a CR", plainLines(block) + "x\r", "xxxx"},
             {"a full block of lines ending in CR LF, then one more",
              plainLines(block) + "\r\nnext\r\n", "next\n"},
             {"a CR LF split by the block's end", plainLines(block) + "x\r\nnext\r\n", "next\n"},
             {"two blocks, the second ending in a CR",
              plainLines(block) + "x\n" + plainLines(block - 2) + "y\r", "xxxy"},
         }) {
      SCOPED_TRACE(std::string(c.name) + ", a first line of " + std::to_string(first) + " bytes");
      for (bool shortcuts : {true, false}) {
        LineReader reader(std::make_unique<ChunkedSource>(c.text, block), "t.sc_",
                          shortcuts ? LineReader::Shortcuts::kTake : LineReader::Shortcuts::kNone);
        Line line;
        std::size_t bytes = 0;
        std::string last;
        while (reader.readLine(line)) {
          bytes += line.text.size();
          last.assign(line.text);
        }
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), c.last.size())), c.last);
        // Every byte but the CRs is handed out.
        EXPECT_EQ(bytes, static_cast<std::size_t>(std::count_if(c.text.begin(), c.text.end(),
                                                                [](char b) { return b != '\r'; })));
      }
    }
  }
}

}  // namespace
}  // namespace frame
