// The layout reader's watch for a keyword that a file holds but that would
// be missed: typed in other letter case, or split by the line length. The
// lines in front of a keyword are skipped where they stand when they cannot
// hold it (the fast path), and collected byte by byte when they reach the
// reader in small reads or hold a stray CR (the slow path): the watch must
// see the same on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/layout_reader.h"
#include "frame/text/line_reader.h"
#include "tests/by_name.h"
#include "tests/chunked_source.h"

namespace frame {
namespace {

const std::string kKeyword = "NUMBER OF CAMERA VIEWS";

// What the layout reader makes of a text: the line where find() found the
// keyword (0: nowhere), and where the watch saw it missed.
struct Seen {
  LineNumber found = 0;
  LayoutReader::Miss miss;
};

Seen look(const std::string& text, std::size_t chunk) {
  LineReader reader(std::make_unique<ChunkedSource>(text, chunk), "t.sc_");
  Warnings warnings;
  LayoutReader layout(reader, warnings);
  layout.lookOutFor(kKeyword);
  Line line;
  Seen seen;
  if (layout.find(kKeyword, line)) seen.found = line.number;
  layout.finish();
  seen.miss = layout.missed(kKeyword);
  return seen;
}

// Lines that hold nothing to find, more than a block's worth of them.
std::string filler(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "; notes on the track, line " + std::to_string(i) + ", nothing to read here\r\n";
  }
  return text;
}

struct WatchCase {
  std::string name;
  std::string line;  // without its line end
  bool found;        // find() stops there
  bool missed;       // else the watch names it
  bool split;        // and says it was split
};

const WatchCase kWatchCases[] = {
    {"exact", kKeyword + "  2", true, false, false},
    {"exact_behind_a_word_of_the_same_first_letters", "Nu metal " + kKeyword + " 2", true, false,
     false},
    {"lower_case", "number of camera views  2", false, true, false},
    {"first_letter_lower", "nUMBER OF CAMERA VIEWS  2", false, true, false},
    {"mixed_case_behind_blanks", " \t Number Of Camera Views  2", false, true, false},
    {"other_case_across_a_stray_cr", "number of\r camera views  2", false, true, false},
    {"other_case_in_a_long_line", "Number of camera views" + std::string(90, ' ') + "2", false,
     true, false},
    {"split_by_the_piece_boundary", std::string(70, '.') + kKeyword, false, true, true},
    {"whole_in_the_second_piece", std::string(79, '.') + kKeyword, true, false, false},
    {"other_case_in_a_comment", "; the number of camera views is below", false, false, false},
    {"other_case_split", std::string(70, '.') + "number of camera views", false, false, false},
    {"one_letter_short", "NUMBER OF CAMERA VIEW  2", false, false, false},
};

class WatchTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(WatchTest, SeesTheLineOnTheFastAndTheSlowPathAlike) {
  const WatchCase& c = GetParam();
  struct Path {
    const char* name;
    std::size_t fillerLines;  // in front of the line
    std::size_t chunk;        // bytes a read
  };
  const Path paths[] = {
      {"first line", 0, 1 << 20},
      {"behind lines skipped in place", 3000, 1 << 20},
      {"behind lines read one byte at a time", 3000, 1},
      {"behind lines read in odd pieces", 3000, 61},
      {"behind a stray CR", 0, 1 << 20},
  };
  for (const Path& p : paths) {
    std::string front = filler(p.fillerLines);
    if (std::string(p.name) == "behind a stray CR") front = "a stray\rCR\r\n" + filler(1000);
    LineNumber expected = static_cast<LineNumber>(std::count(front.begin(), front.end(), '\n') + 1);
    std::string text = front + c.line + "\r\n" + filler(5);
    Seen seen = look(text, p.chunk);
    EXPECT_EQ(seen.found, c.found ? expected : 0) << p.name;
    EXPECT_EQ(seen.miss.line, c.missed ? expected : 0) << p.name;
    EXPECT_EQ(seen.miss.split, c.split) << p.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, WatchTest, ::testing::ValuesIn(kWatchCases), ByName());

TEST(WatchTest, NamesTheFirstLineThatMissedIt) {
  std::string text = filler(2000) + "number of camera views  2\r\n" + filler(2000) +
                     std::string(70, '.') + kKeyword + "\r\n" + kKeyword + "  2\r\n";
  for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
    Seen seen = look(text, chunk);
    EXPECT_EQ(seen.found, 4003);
    EXPECT_EQ(seen.miss.line, 2001);
    EXPECT_FALSE(seen.miss.split);
  }
}

// Random texts of lines that may hold the keyword, typed in every way: read
// in one piece (lines skipped in place) and a few bytes at a time (collected
// byte by byte), the layout reader finds the same line and the watch names
// the same one.
TEST(WatchTest, FindsTheSameInTextsReadWholeAndInSmallPieces) {
  const std::vector<std::string> kinds = {
      "; notes on the track, nothing to read here",
      kKeyword + "  2",
      "number of camera views 2",
      "  Number Of Camera Views",
      "nu metal and NUmbers",
      std::string(70, '.') + kKeyword,
      std::string(60, 'x') + "number of camera views",
      "NUMBER OF\r CAMERA VIEWS",
      std::string(200, 'n'),
      "",
  };
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    std::size_t lines = seed % 4 == 0 ? 4000 : 60;  // some beyond one block
    for (std::size_t i = 0; i < lines; ++i) {
      std::size_t kind = rng() % 100 < 95 ? 0 : rng() % kinds.size();
      text += kinds[kind];
      text += rng() % 2 ? "\r\n" : "\n";
    }
    Seen whole = look(text, 1 << 20);
    Seen pieces = look(text, 1 + rng() % 13);
    ASSERT_EQ(whole.found, pieces.found) << "seed " << seed;
    ASSERT_EQ(whole.miss.line, pieces.miss.line) << "seed " << seed;
    ASSERT_EQ(whole.miss.split, pieces.miss.split) << "seed " << seed;
  }
}

}  // namespace
}  // namespace frame
