// A torn read through the real programs (POSIX): the info file is written
// again in place in the middle of the program's read of it, as an editor
// saves over it, so that what the program holds is the front of the old
// text and the back of the new one. The FAT-like file system of
// tests/fat_like_fs.py does it on request (--tear), and logs each tear.
//
// - A build alone (no watch) writes nothing from a torn read, shows no
//   message of the text it read (an error or warning of a text the file
//   never held), and says that the file changed while it was read.
// - The watch, on a terminal of its own, reads it again once it rests and
//   builds the settled text: the torn build of the command line, and the
//   torn build of a save.
//
// The texts differ before and after the tear, so that the mix is a third
// text: built, it would be a file of neither save. A new text of another
// length makes a mix that the readers warn of or refuse.
//
// Skipped, with the reason, where FUSE or a pseudo-terminal cannot be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/fat_like_mount.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"
#include "tests/terminal.h"
#include "tests/watch_files.h"

namespace {

// A program's two-part info file: `a` is a number of its first part (the
// SCR file's first entry, the CAM file's first camera), `b` of its second.
struct TornProgram {
  const char* name;
  std::string exe;
  std::string info, binary;
  bool cam;

  std::string text(long long a, long long b) const {
    return front(a) + (cam ? camBlock("2", fields(b)) : scrEntry(5, 6, b, 8));
  }
  // Where the second part starts: the tear comes there.
  std::string front(long long a) const {
    return cam ? camCount("2") + camBlock("1", fields(a))
               : scrHeader("1", {"2"}) + scrEntry(1, 2, a, 4);
  }
  std::string built(long long a, long long b) const {
    return cam ? le32(join({{2}, fields(a), fields(b)})) + kTail
               : le32({1, 2, 1, 2, a, 4, 5, 6, b, 8});
  }
  // The file there before the first build.
  std::string before() const {
    return cam ? le32(join({{1}, fields(9)})) + kTail : le32({1, 1, 9, 9, 9, 9});
  }
  std::string change(int part, long long from, long long to) const {
    std::string where =
        cam ? "camera " + std::to_string(part) : "view 1, entry " + std::to_string(part);
    return where + ", field 3: " + std::to_string(from) + " -> " + std::to_string(to);
  }

 private:
  static std::vector<long long> fields(long long v) { return {1, 2, v, 4, 5, 6, 7, 8, 9}; }
  static inline const std::string kTail = std::string("\0tail\r\n", 7);
};

void PrintTo(const TornProgram& p, std::ostream* os) { *os << p.name; }

const TornProgram kPrograms[] = {
    {kOstrel.name, kOstrel.exe, kOstrel.info, kOstrel.binary, false},
    {kQuarvel.name, kQuarvel.exe, kQuarvel.info, kQuarvel.binary, true},
};

// What the tear writes over a text whose numbers are `a` and `b`: the
// same length, one digit more or one less in the first part (the mix then
// has a line torn apart), or the first part alone, so that the read ends
// where the tear is.
struct Tear {
  const char* name;
  long long (*first)(long long a);
  bool cut = false;
};

const Tear kTears[] = {
    {"the same length", [](long long a) { return a + 20; }},
    {"one digit more", [](long long a) { return (a + 20) * 10; }},
    {"one digit less", [](long long a) { return (a + 20) / 10; }},
};
const Tear kCut = {"the first part alone", [](long long a) { return a + 20; }, true};

class TornReadTest : public testing::TestWithParam<TornProgram> {
 protected:
  void SetUp() override {
    const TornProgram& p = GetParam();
    mount_.emplace(s_, "disk", "fat", "ENOSYS",
                   std::vector<std::string>{"--tear", p.info, s_.path("tear"),
                                            std::to_string(p.front(10).size())});
    if (!mount_->why().empty()) GTEST_SKIP() << mount_->why();
  }
  void TearDown() override { mount_.reset(); }

  // The text that `tear` writes over one with the numbers `a` and `b`.
  std::string tornTo(const Tear& tear, long long a, long long b) const {
    return tear.cut ? GetParam().front(tear.first(a)) : GetParam().text(tear.first(a), b);
  }
  // The next read of the info file gives its front as it is, then finds
  // the text that `tear` writes.
  void tearNextRead(const Tear& tear, long long a, long long b) const {
    s_.write("tear", tornTo(tear, a, b));
  }
  // What the file system logged since `from` (a length of its log).
  std::string logSince(std::size_t from) const { return mount_->log().substr(from); }
  // How many times the binary file was put in place (a new file renamed
  // over it) in `log`.
  std::size_t writesIn(const std::string& log) const {
    return countOf(log, "rename to /" + GetParam().binary + " from /.oq-new-");
  }

  Scratch s_;
  std::optional<FatLikeMount> mount_;
};

// The error of a torn read.
std::string tornError(const TornProgram& p) {
  return std::string(p.name) + ":fat/" + p.info +
         ": error: changed while it was read, so nothing was built from it\n";
}

TEST_P(TornReadTest, ABuildAloneWritesNothingFromATornRead) {
  const TornProgram& p = GetParam();
  s_.write("fat/" + p.binary, p.before());
  for (const Tear& tear : {kTears[0], kTears[1], kTears[2], kCut}) {
    SCOPED_TRACE(tear.name);
    const std::size_t logged = mount_->log().size();
    s_.write("fat/" + p.info, p.text(10, 20));
    tearNextRead(tear, 10, 40);
    RunResult r = s_.run(p.exe, {"fat/" + p.info});
    const std::string log = logSince(logged);
    EXPECT_EQ(countOf(log, "tore /"), 1u) << log;
    EXPECT_EQ(r.status, 1);
    // Nothing but the tear: no message of the mix it read.
    EXPECT_EQ(r.err,
              tornError(p) + p.name + ": note: nothing was written; the files are as they were\n");
    EXPECT_EQ(r.out.find("generated"), std::string::npos) << r.out;
    EXPECT_EQ(writesIn(log), 0u) << log;
    EXPECT_EQ(s_.entries("fat"), (std::vector<std::string>{p.info, p.binary}));
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.before());
    EXPECT_EQ(s_.read("fat/" + p.info), tornTo(tear, 10, 40));
  }
}

TEST_P(TornReadTest, TheWatchReadsATornFileAgainAndBuildsTheSettledText) {
  const TornProgram& p = GetParam();
  const std::string waiting =
      "Watching " + p.info + ": each save builds it again. Press Enter or Ctrl-C to stop.";
  const std::string readAgain =
      p.info + " changed while it was read: it is read again once it rests\n";
  for (const Tear& tear : kTears) {
    SCOPED_TRACE(tear.name);
    for (const std::string& name : s_.entries("disk"))
      ASSERT_EQ(std::remove(s_.path("disk/" + name).c_str()), 0);
    const std::size_t logged = mount_->log().size();
    const long long first = tear.first(10), second = tear.first(50);
    s_.write("fat/" + p.binary, p.before());
    // The build of the command line torn.
    s_.write("fat/" + p.info, p.text(10, 20));
    tearNextRead(tear, 10, 40);
    Terminal t(s_, p.exe, {"--watch", "fat/" + p.info});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.built(first, 40));

    // A save torn: saved in place, and saved over again in the middle of
    // its build's read.
    tearNextRead(tear, 50, 80);
    s_.write("fat/" + p.info, p.text(50, 60));
    ASSERT_TRUE(t.shows(waiting, 4)) << t.shown();
    t.type("\r");
    EXPECT_EQ(t.end(), 0) << t.shown();
    const std::string log = logSince(logged);
    EXPECT_EQ(countOf(log, "tore /"), 2u) << log;

    const std::string& shown = t.shown();
    std::string start = shownBuild(shown, waiting, 0), settled = shownBuild(shown, waiting, 1),
                torn = shownBuild(shown, waiting, 2), last = shownBuild(shown, waiting, 3);
    // Each torn read says so, and nothing of what it read.
    for (const std::string* build : {&start, &torn}) {
      EXPECT_NE(build->find(tornError(p)), std::string::npos) << *build;
      EXPECT_EQ(build->find("warning:"), std::string::npos) << *build;
      EXPECT_EQ(countOf(*build, "error:"), 1u) << *build;
      EXPECT_EQ(build->find("generated"), std::string::npos) << *build;
    }
    EXPECT_NE(torn.find(readAgain), std::string::npos) << torn;
    // Each settled text built once, with what it changed.
    EXPECT_NE(settled.find(" " + p.info + " was saved: built again\n"), std::string::npos)
        << settled;
    EXPECT_NE(settled.find(closingReport("fat/" + p.binary, "t")), std::string::npos) << settled;
    EXPECT_NE(last.find(p.change(1, first, second)), std::string::npos) << last;
    EXPECT_NE(last.find(p.change(2, 40, 80)), std::string::npos) << last;
    EXPECT_NE(last.find(closingReport("fat/" + p.binary, "t")), std::string::npos) << last;

    // Written twice, each time from a whole text: the step back is the
    // first settled build, and before it the file as it was.
    EXPECT_EQ(writesIn(log), 2u) << log;
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.built(second, 80));
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary + ".bak"), p.built(first, 40));
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary + ".orig"), p.before());
    EXPECT_EQ(s_.entries("fat"),
              (std::vector<std::string>{p.info, p.binary, p.binary + ".bak", p.binary + ".orig"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TornReadTest, testing::ValuesIn(kPrograms), ByName());

}  // namespace
