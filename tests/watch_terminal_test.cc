// The watch of saves on a terminal of its own (POSIX): the real programs
// with --watch on a new pseudo-terminal, their input and output; the test
// saves the info file as editors do, and reads what the window shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"
#include "tests/terminal.h"
#include "tests/watch_files.h"

namespace {

class WatchTerminalTest : public testing::TestWithParam<WatchProgram> {
 protected:
  // The info file with 3, and the binary file of 1 that it replaces.
  static void lay(const Scratch& s) {
    s.write(GetParam().info, GetParam().infoText(3));
    s.write(GetParam().binary, GetParam().built(1));
  }
  // The line under each build, watching the info file alone.
  static std::string waiting() {
    return "Watching " + GetParam().info +
           ": each save builds it again. Press Enter or Ctrl-C to stop.";
  }
};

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
  const std::string waiting = this->waiting();
  Scratch s;
  lay(s);
  Terminal t(s, p.exe, {"--watch", p.info}, "/dev/null");
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  ASSERT_TRUE(t.shows(waiting)) << t.shown();
  s.write(p.info, p.infoText(5));
  ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));
  t.type("\x03");
  EXPECT_EQ(t.end(), 128 + 2) << t.shown();
}

// A save written in two pieces with a pause of 0.8 s between them, the
// file open all along (as a program that writes as it goes): never built
// from the first piece; built once, from the whole, when it is closed,
// and the step back is the build before the save.
TEST_P(WatchTerminalTest, ASaveWithAPauseIsBuiltOnceFromTheWhole) {
  const WatchProgram& p = GetParam();
  const std::string waiting = this->waiting();
  Scratch s;
  lay(s);
  Terminal t(s, p.exe, {"--watch", p.info});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  ASSERT_TRUE(t.shows(waiting)) << t.shown();
  const std::string text = p.infoText(5);
  const std::size_t half = text.size() / 2;
  int fd = ::open(s.path(p.info).c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), half), static_cast<ssize_t>(half));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_EQ(::write(fd, text.data() + half, text.size() - half),
            static_cast<ssize_t>(text.size() - half));
  ASSERT_EQ(::close(fd), 0);
  ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
  t.type("\r");
  EXPECT_EQ(t.end(), 0) << t.shown();
  EXPECT_EQ(countOf(t.shown(), " was saved: built again\n"), 1u) << t.shown();
  EXPECT_EQ(t.shown().find("error:"), std::string::npos) << t.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(3));
}

// A file typed into the window while it watches (dropped into it, and
// Enter): built, and watched too; Enter alone then ends the watch.
TEST_P(WatchTerminalTest, AFileTypedIntoTheWindowIsBuiltAndWatched) {
  const WatchProgram& p = GetParam();
  const std::string end = " Press Enter or Ctrl-C to stop.";
  const std::string one = "Watching " + p.info + ": each save builds it again." + end;
  const std::string both =
      "Watching " + p.info + " and " + p.info + ": each save builds the file saved again." + end;
  Scratch s;
  lay(s);
  std::filesystem::create_directory(s.path("two"));
  s.write("two/" + p.info, p.infoText(7));
  s.write("two/" + p.binary, p.built(1));
  Terminal t(s, p.exe, {"--watch", p.info});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  ASSERT_TRUE(t.shows(one)) << t.shown();
  t.type("'" + s.path("two/" + p.info) + "'\r");
  ASSERT_TRUE(t.shows(both)) << t.shown();
  EXPECT_BYTES_EQ(s.read("two/" + p.binary), p.built(7));
  s.write("two/" + p.info, p.infoText(8));
  ASSERT_TRUE(t.shows(both, 2)) << t.shown();
  EXPECT_BYTES_EQ(s.read("two/" + p.binary), p.built(8));
  t.type("\r");
  EXPECT_EQ(t.end(), 0) << t.shown();
  EXPECT_NE(t.shown().find(closingReport(s.path("two/" + p.binary), "t")), std::string::npos)
      << t.shown();
}

// Standard input from a pipe that stays open (a script that types a name
// and Enter, then goes on): the name is built, and the Enter that came
// with it in one piece ends the watch. The program reads standard input
// alone: none of it is held back in a buffer that the watch cannot see.
TEST_P(WatchTerminalTest, ANameAndEnterFromAPipeEndTheWatch) {
  const WatchProgram& p = GetParam();
  Scratch s;
  lay(s);
  const std::string fifo = s.path("typed");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int writer = ::open(fifo.c_str(), O_RDWR);  // held open: no end of input
  ASSERT_GE(writer, 0);
  const std::string typed = p.info + "\n\n";
  ASSERT_EQ(::write(writer, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  Terminal t(s, p.exe, {"--watch"}, fifo);
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  int status = -1;
  if (!t.endsWithin(status)) {
    ADD_FAILURE() << "the watch went on after the Enter that came with the name\n" << t.shown();
    t.type("\x03");
    t.end();
  }
  EXPECT_EQ(status, 0) << t.shown();
  EXPECT_NE(t.shown().find("Watching " + p.info), std::string::npos) << t.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));
  ::close(writer);
}

INSTANTIATE_TEST_SUITE_P(Programs, WatchTerminalTest, testing::ValuesIn(kWatched), ByName());

}  // namespace
