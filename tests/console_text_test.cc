// What the console shows: diagnostics laid out for a terminal window (and
// left as they are when redirected), text handed on in whole UTF-8 letters,
// and the screen clear of a Windows console, through a fake console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "frame/base/utf8.h"
#include "frame/console/clear_screen.h"
#include "frame/console/descriptor_write.h"
#include "frame/console/diagnostic_text.h"
#include "frame/console/text_streams.h"
#include "tests/by_name.h"

namespace frame {
namespace {

constexpr Severity kE = Severity::kError, kW = Severity::kWarning, kN = Severity::kNote;

struct LayoutCase {
  const char* name;
  std::size_t width;
  bool ownWindow;
  std::vector<Shown> list;
  std::string text;
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, LaysOutTheDiagnostics) {
  const LayoutCase& c = GetParam();
  std::string heading;
  EXPECT_EQ(diagnosticText("ostrel", c.list, c.width, c.ownWindow, heading), c.text);
  // No line is wider than the window but one word too long for any line.
  std::istringstream lines(c.text);
  for (std::string line; c.width > 0 && std::getline(lines, line);) {
    std::size_t columns = 0;
    for (char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    if (columns > c.width) {
      std::size_t start = line.find_first_not_of(' ');
      EXPECT_EQ(line.find(' ', start), std::string::npos) << line;
    }
  }
}

const std::vector<Shown> kMixed = {
    {{"t.sc_", 13, "field 3 is read as 4: \"4,500\" holds a separator"}, kW},
    {{"t.sc_", 0, "ends inside an entry"}, kE},
    {{"t.scr", 0, "unchanged"}, kN},
    {{"", 0, "nothing was written; the files are as they were"}, kN},
};

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    testing::Values(
        // Redirected: the one-line form, however long, in a window of its
        // own or not.
        LayoutCase{"redirected_one_line_each", 0, false, kMixed,
                   "ostrel:t.sc_:13: warning: field 3 is read as 4: \"4,500\" holds a separator\n"
                   "ostrel:t.sc_: error: ends inside an entry\n"
                   "ostrel:t.scr: note: unchanged\n"
                   "ostrel: note: nothing was written; the files are as they were\n"},
        LayoutCase{"redirected_own_window_stays_one_line",
                   0,
                   true,
                   {{{"t.sc_", 2, "a b c"}, kW}},
                   "ostrel:t.sc_:2: warning: a b c\n"},
        LayoutCase{"shared_terminal_wraps_at_spaces",
                   40,
                   false,
                   {{{"t.sc_", 13, "field 3 is read as 4: \"4,500\" holds a separator too"}, kW}},
                   "ostrel:t.sc_:13: warning: field 3 is\n"
                   "    read as 4: \"4,500\" holds a\n"  // "separator" fits, but "too" would
                   "    separator too\n"},               // stand alone

        LayoutCase{"exact_width_stays_one_line",
                   30,
                   false,
                   {{{"t", 0, "abcde fghij"}, kW}, {{"t", 0, "abcde fghijk"}, kW}},
                   "ostrel:t: warning: abcde fghij\n"  // 30 columns
                   "ostrel:t: warning:\n"
                   "    abcde fghijk\n"},
        // 32 letters, 40 bytes.
        LayoutCase{
            "utf8_letters_count_one_column",
            32,
            false,
            {{{"\xC3\x89t\xC3\xA9.sc_", 0, "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9t\xC3\xA9"}, kW}},
            "ostrel:\xC3\x89t\xC3\xA9.sc_: warning: \xC3\xA9\xC3\xA9\xC3\xA9 "
            "\xC3\xA9t\xC3\xA9\n"},
        LayoutCase{"a_word_longer_than_the_width_stands_whole",
                   20,
                   false,
                   {{{"", 0, "looked in C:\\Users\\me\\Documents\\Tracks\\ and found none"}, kN}},
                   "ostrel: note: looked\n"
                   "    in\n"
                   "    C:\\Users\\me\\Documents\\Tracks\\\n"
                   "    and found none\n"},
        LayoutCase{"own_window_groups_under_the_file", 80, true, kMixed,
                   "t.sc_:\n"
                   "  line 13: warning: field 3 is read as 4: \"4,500\" holds a separator\n"
                   "  error: ends inside an entry\n"
                   "t.scr:\n"
                   "  note: unchanged\n"
                   "note: nothing was written; the files are as they were\n"},
        LayoutCase{"own_window_names_a_file_again_after_another",
                   80,
                   true,
                   {{{"a.sc_", 1, "x"}, kW},
                    {{"b.sc_", 2, "y"}, kW},
                    {{"a.sc_", 3, "z"}, kW},
                    {{"", 0, "n"}, kN},
                    {{"a.sc_", 4, "w"}, kW}},
                   "a.sc_:\n  line 1: warning: x\n"
                   "b.sc_:\n  line 2: warning: y\n"
                   "a.sc_:\n  line 3: warning: z\n"
                   "note: n\n"
                   "a.sc_:\n  line 4: warning: w\n"},
        LayoutCase{"own_window_continues_under_the_message",
                   30,
                   true,
                   {{{"C:\\Users\\me\\Tracks\\track7.sc_", 13, "is read as 4 since it holds"}, kW},
                    {{"", 0, "nothing was written; the files are as they were"}, kN}},
                   "C:\\Users\\me\\Tracks\\track7.sc_:\n"
                   "  line 13: warning: is read as\n"
                   "      4 since it holds\n"
                   "note: nothing was written; the\n"
                   "    files are as they were\n"},
        // A folder's name holds a space: the heading breaks after a
        // separator, never inside the name.
        LayoutCase{"own_window_breaks_a_path_at_a_separator",
                   40,
                   true,
                   {{{"C:\\Users\\me\\examples\\New folder\\track7.scr", 0, "unchanged"}, kN}},
                   "C:\\Users\\me\\examples\\\n"
                   "    New folder\\track7.scr:\n"
                   "  note: unchanged\n"},
        // No word of a message stands alone on its last line, where the
        // line above can give it one.
        LayoutCase{"no_lone_last_word",
                   30,
                   true,
                   {{{"", 0, "drop the file on ostrel again."}, kN}},
                   "note: drop the file on\n"
                   "    ostrel again.\n"},
        LayoutCase{"control_bytes_are_escaped_in_every_form",
                   80,
                   true,
                   {{{"a\nb", 1, "is '\x1b[2J'"}, kW}},
                   "a\\x0Ab:\n  line 1: warning: is '\\x1B[2J'\n"}),
    ByName());

// Messages printed in several calls stand under one heading.
TEST(LayoutTest, AHeadingCarriesOverToTheNextCall) {
  std::string heading;
  EXPECT_EQ(diagnosticText("ostrel", {{{"t.sc_", 1, "a"}, kW}}, 80, true, heading),
            "t.sc_:\n  line 1: warning: a\n");
  EXPECT_EQ(heading, "t.sc_");
  EXPECT_EQ(diagnosticText("ostrel", {{{"t.sc_", 2, "b"}, kW}}, 80, true, heading),
            "  line 2: warning: b\n");
}

// What stdout shows in a window of the program's own: each line wrapped
// at the width, never inside a word, a path longer than the room whole on
// a line of its own; a prompt stays open for the name typed behind it.
TEST(LayoutTest, WrapsEachLineOfTextAtTheWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {"as it is\n\nwhen redirected, however long it is\n", 0,
       "as it is\n\nwhen redirected, however long it is\n"},
      {"\nThe 'C:\\Tracks\\track7.scr' file for 'track7' track was generated !\nSee ya !\n", 40,
       "\nThe 'C:\\Tracks\\track7.scr' file for\n'track7' track was generated !\nSee ya "
       "!\n"},
      {"I can't find 'C:\\Users\\me\\Documents\\Tracks\\t.sc_' file !!!\n", 20,
       "I can't find\n'C:\\Users\\me\\Documents\\Tracks\\t.sc_'\nfile !!!\n"},
      {"Été à la plage, très beau\n", 10, "Été à la\nplage,\ntrès beau\n"},
      {"input SCR info filename: ", 79, "input SCR info filename: "},
      // Blanks in front of a word too long for the line are no place to
      // break: the line would be empty.
      {"    C:\\Users\\me\\Documents\\Tracks\\\n", 20, "    C:\\Users\\me\\Documents\\Tracks\\\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrappedText(c.text, c.width), c.shown) << c.text;
  }
}

// A path in the text (its bytes given) is broken only after a separator:
// a space in a folder's name is no place to break.
TEST(LayoutTest, BreaksAPathOnlyAtASeparator) {
  const std::string path = "C:\\my tracks\\New folder\\track7.scr";
  const std::string text = "\nThe '" + path + "' file for 'track7' track was generated !\n";
  EXPECT_EQ(wrappedText(text, 30, {6, path.size()}),
            "\nThe 'C:\\my tracks\\New folder\\\n"
            "track7.scr' file for 'track7'\n"
            "track was generated !\n");
  // Not known as a path, it breaks at the space in the name.
  EXPECT_EQ(wrappedText(text, 30).substr(0, 23), "\nThe 'C:\\my tracks\\New\n");
}

// Letters split across flushes and across a full buffer reach the console
// whole.
TEST(OutStreamTest, HandsOnWholeLettersOnly) {
  std::vector<std::string> written;
  OutStream out(
      [&](std::string_view text) {
        written.emplace_back(text);
        return true;
      },
      OutStream::Hold::kUnfinishedLetters);
  out << "\xC3";
  out.flush();
  EXPECT_TRUE(written.empty());
  out << "\xA9t\xE2\x82";
  out.flush();
  EXPECT_EQ(written, std::vector<std::string>{"\xC3\xA9t"});
  std::string many = "\xAC";  // the end of the euro sign
  for (int i = 0; i < 3000; ++i)
    many += i % 3 == 0 ? "a" : i % 3 == 1 ? "\xC3\xA9" : "\xE2\x82\xAC";
  out << many;
  out.flush();
  std::string all;
  for (const std::string& w : written) {
    EXPECT_TRUE(isValidUtf8(w));
    all += w;
  }
  EXPECT_EQ(all, "\xC3\xA9t\xE2\x82" + many);
  EXPECT_GT(written.size(), 3u);  // the buffer filled on the way
}

// Holding nothing back, bytes that are no whole letter go out at a flush,
// and a large write goes out in one piece.
TEST(OutStreamTest, HoldingNothingHandsOnEveryByte) {
  std::vector<std::string> written;
  OutStream out([&](std::string_view text) {
    written.emplace_back(text);
    return true;
  });
  out << "ab\xC3";
  out.flush();
  const std::string large(5000, 'x');
  out << large;
  out.flush();
  EXPECT_EQ(written, (std::vector<std::string>{"ab\xC3", large}));
}

// A write that a signal interrupts before it writes anything is made
// again; one that writes a part goes on with the rest; a failure fails.
TEST(WriteAllTest, RetriesAnInterruptedWriteAndGoesOnAfterAPart) {
  std::vector<long> results = {-EINTR, 2, -EINTR, 100};
  std::string got;
  std::size_t call = 0;
  auto fake = [&](int, const char* data, std::size_t size) -> long {
    long r = call < results.size() ? results[call++] : -EIO;
    if (r < 0) {
      errno = static_cast<int>(-r);
      return -1;
    }
    std::size_t n = std::min(size, static_cast<std::size_t>(r));
    got.append(data, n);
    return static_cast<long>(n);
  };
  EXPECT_TRUE(writeAll(1, "hello world", fake));
  EXPECT_EQ(got, "hello world");
  EXPECT_EQ(call, 4u);
  EXPECT_FALSE(writeAll(1, "more", fake));  // EIO
  EXPECT_EQ(errno, EIO);
}

// A failed write fails the stream until it is cleared, and what it held
// is not written again.
TEST(OutStreamTest, AFailedWriteFailsTheStreamUntilCleared) {
  bool fail = true;
  std::string written;
  OutStream out([&](std::string_view text) {
    if (fail) return false;
    written += text;
    return true;
  });
  out << "x";
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out);
  fail = false;
  out << "y";
  EXPECT_FALSE(out.flush());
  out.clear();
  EXPECT_TRUE(out);
  out << "z";
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(written, "yz");
}

// A line is read up to its LF, without a CR before it, and leaves the rest
// where the next read finds it; at the end of input, what came before it.
TEST(InStreamTest, ALineLeavesWhatFollowsIt) {
  StringIn in("one\r\ntwo\nthree");
  EXPECT_EQ(readLine(in), "one");
  EXPECT_EQ(in.peek(), 't');
  EXPECT_EQ(readLine(in), "two");
  EXPECT_EQ(readLine(in), "three");
  EXPECT_FALSE(in.peek());
  EXPECT_EQ(readLine(in), "");
}

// A console as clearWindow() sees it: a window over a buffer, which moves
// down with the cursor, as a console's window does.
class FakeScreen : public ConsoleScreen {
 public:
  explicit FakeScreen(State s) : s_(s) {}
  bool state(State& s) override {
    s = s_;
    return true;
  }
  void newLines(int count) override {
    newLines_ += count;
    s_.cursor = {0, s_.cursor.y + count};
    int below = s_.cursor.y - s_.bottomRight.y;
    if (below > 0) {
      s_.topLeft.y += below;
      s_.bottomRight.y += below;
    }
  }
  void blank(Cell start, int count, unsigned attributes) override {
    blanked_.push_back({start.x, start.y, count, attributes});
  }
  void moveCursor(Cell to) override { s_.cursor = to; }

  struct Blank {
    int x, y, count;
    unsigned attributes;
    bool operator==(const Blank& o) const {
      return x == o.x && y == o.y && count == o.count && attributes == o.attributes;
    }
  };
  State s_;
  int newLines_ = 0;
  std::vector<Blank> blanked_;
};

struct ClearCase {
  const char* name;
  ConsoleScreen::State before;
  int newLines;
  std::vector<FakeScreen::Blank> blanked;
  ConsoleScreen::Cell cursor;
};

class ClearTest : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearTest, BlanksTheWindowAndKeepsTheLinesAboveIt) {
  const ClearCase& c = GetParam();
  FakeScreen screen(c.before);
  clearWindow(screen);
  EXPECT_EQ(screen.newLines_, c.newLines);
  EXPECT_EQ(screen.blanked_, c.blanked);
  EXPECT_EQ(screen.s_.cursor.x, c.cursor.x);
  EXPECT_EQ(screen.s_.cursor.y, c.cursor.y);
}

INSTANTIATE_TEST_SUITE_P(Clears, ClearTest,
                         testing::Values(
                             // A new window (from Explorer): nothing to keep.
                             ClearCase{"an_empty_window_is_blanked_where_it_is",
                                       {{0, 0}, {79, 2}, {0, 0}, 0x07},
                                       0,
                                       {{0, 0, 80, 0x07}, {0, 1, 80, 0x07}, {0, 2, 80, 0x07}},
                                       {0, 0}},
                             // Earlier output in sight (rows 100 to 102, the cursor on 101): the
                             // window moves down past it first, and only the new window is
                             // blanked, never the rows above it.
                             ClearCase{"what_the_window_shows_goes_above_it",
                                       {{0, 100}, {79, 102}, {5, 101}, 0x1F},
                                       3,
                                       {{0, 102, 80, 0x1F}, {0, 103, 80, 0x1F}, {0, 104, 80, 0x1F}},
                                       {0, 102}},
                             // Its first row alone shows something: the cursor stands
                             // behind it, in column 5. That row goes above the window too.
                             ClearCase{"a_first_row_in_sight_goes_above_it",
                                       {{0, 40}, {79, 41}, {5, 40}, 0x07},
                                       2,
                                       {{0, 41, 80, 0x07}, {0, 42, 80, 0x07}},
                                       {0, 41}},
                             // The cursor in column 0 of a lower row, as after a line end:
                             // the rows above it show something.
                             ClearCase{"rows_above_a_cursor_in_column_0_go_above_it",
                                       {{0, 40}, {79, 41}, {0, 41}, 0x07},
                                       2,
                                       {{0, 42, 80, 0x07}, {0, 43, 80, 0x07}},
                                       {0, 42}},
                             // A window scrolled right over a wider buffer: its columns only.
                             ClearCase{"a_window_narrower_than_the_buffer",
                                       {{10, 0}, {19, 1}, {10, 0}, 0x07},
                                       0,
                                       {{10, 0, 10, 0x07}, {10, 1, 10, 0x07}},
                                       {10, 0}}),
                         ByName());

}  // namespace
}  // namespace frame
