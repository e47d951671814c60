// The watch of saves on a terminal of its own (POSIX): the real programs
// with --watch on a new pseudo-terminal, their input and output; the test
// saves the info file as editors do, and reads what the window shows.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"
#include "tests/terminal.h"
#include "tests/watch_files.h"

namespace {

class WatchTerminalTest : public testing::TestWithParam<WatchProgram> {};

TEST_P(WatchTerminalTest, EachSaveBuildsOnceUntilEnterOrCtrlC) {
  const WatchProgram& p = GetParam();
  const std::string waiting =
      "Watching " + p.info + ": each save builds it again. Press Enter or Ctrl-C to stop.";
  struct Ending {
    const char* name;
    const char* keys;
    int status;
  };
  for (const Ending& ending : {Ending{"Enter", "\r", 0}, Ending{"Ctrl-C", "\x03", 128 + 2}}) {
    SCOPED_TRACE(ending.name);
    Scratch s;
    s.write(p.info, p.infoText(3));
    s.write(p.binary, p.built(1));
    Terminal t(s, p.exe, {"--watch", p.info});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(t.shows(waiting)) << t.shown();
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));

    // Saved in place, as Notepad saves.
    s.write(p.info, p.infoText(5));
    ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
    std::string first = shownBuild(t.shown(), waiting, 1);
    EXPECT_NE(first.find(" " + p.info + " was saved: built again\n"), std::string::npos) << first;
    EXPECT_NE(first.find(p.change(3, 5)), std::string::npos) << first;
    EXPECT_NE(first.find(closingReport(p.binary, "t")), std::string::npos) << first;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));

    // Saved by a new file renamed over it, as other editors save.
    s.write("t.new", p.infoText(6));
    ASSERT_EQ(std::rename(s.path("t.new").c_str(), s.path(p.info).c_str()), 0);
    ASSERT_TRUE(t.shows(waiting, 3)) << t.shown();
    std::string second = shownBuild(t.shown(), waiting, 2);
    EXPECT_NE(second.find(p.change(5, 6)), std::string::npos) << second;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(6));

    t.type(ending.keys);
    EXPECT_EQ(t.end(), ending.status) << t.shown();
    // One build for each save, and nothing left behind.
    EXPECT_EQ(countOf(t.shown(), " was saved: built again\n"), 2u) << t.shown();
    EXPECT_EQ(s.entries(),
              (std::vector<std::string>{p.info, p.binary, p.binary + ".bak", p.binary + ".orig"}));
    EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(5));
  }
}

// Input that has ended (</dev/null) ends no watch on a terminal, where no
// window closes with the program: only Ctrl-C does.
TEST_P(WatchTerminalTest, InputThatHasEndedEndsNoWatch) {
  const WatchProgram& p = GetParam();
  const std::string waiting =
      "Watching " + p.info + ": each save builds it again. Press Enter or Ctrl-C to stop.";
  Scratch s;
  s.write(p.info, p.infoText(3));
  s.write(p.binary, p.built(1));
  Terminal t(s, p.exe, {"--watch", p.info}, "/dev/null");
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  ASSERT_TRUE(t.shows(waiting)) << t.shown();
  s.write(p.info, p.infoText(5));
  ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));
  t.type("\x03");
  EXPECT_EQ(t.end(), 128 + 2) << t.shown();
}

INSTANTIATE_TEST_SUITE_P(Programs, WatchTerminalTest, testing::ValuesIn(kWatched), ByName());

}  // namespace
