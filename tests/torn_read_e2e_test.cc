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
// Each runs twice: on times of full precision, and on FAT's (whole even
// seconds), where a save of the same length within the 2 seconds of the
// write it replaces leaves the file's time as it was, so that only the
// program's wait for such a racy file tells the tear. Each write there is
// made at the start of a 2-second unit, so that the tear falls in the
// same unit when the program reads at once.
//
// Skipped, with the reason, where FUSE or a pseudo-terminal cannot be had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>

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
  bool fatTimes = false;  // the file system keeps FAT's times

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

std::string caseName(const TornProgram& p) {
  return std::string(p.name) + (p.fatTimes ? "OnFatTimes" : "");
}
void PrintTo(const TornProgram& p, std::ostream* os) { *os << caseName(p); }

const TornProgram kPrograms[] = {
    {kOstrel.name, kOstrel.exe, kOstrel.info, kOstrel.binary, false},
    {kQuarvel.name, kQuarvel.exe, kQuarvel.info, kQuarvel.binary, true},
    {kOstrel.name, kOstrel.exe, kOstrel.info, kOstrel.binary, false, true},
    {kQuarvel.name, kQuarvel.exe, kQuarvel.info, kQuarvel.binary, true, true},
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

// The error of a torn read.
std::string tornError(const TornProgram& p) {
  return std::string(p.name) + ":fat/" + p.info +
         ": error: changed while it was read, so nothing was built from it\n";
}

class TornReadTest : public testing::TestWithParam<TornProgram> {
 protected:
  void SetUp() override {
    const TornProgram& p = GetParam();
    std::vector<std::string> options = {"--tear", p.info, s_.path("tear"),
                                        std::to_string(p.front(10).size())};
    if (p.fatTimes) options.push_back("--fat-times");
    mount_.emplace(s_, "disk", "fat", "ENOSYS", options);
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
  // Writes the info file, on FAT's times at the start of a 2-second unit.
  void writeInfo(const std::string& text) const {
    if (GetParam().fatTimes) {
      using std::chrono::milliseconds;
      const milliseconds unit(2000);
      auto into = std::chrono::duration_cast<milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()) %
                  unit;
      if (into > milliseconds(200)) std::this_thread::sleep_for(unit - into + milliseconds(20));
    }
    s_.write("fat/" + GetParam().info, text);
  }
  // Runs the program with `args` over the info file of text(10, 20), its
  // read torn by `tear` into one of text(.., b): the run says that the file
  // changed while it was read, and nothing of the mix; it writes nothing.
  RunResult runTorn(const Tear& tear, long long b, const std::vector<std::string>& args) const {
    const TornProgram& p = GetParam();
    const std::size_t logged = mount_->log().size();
    writeInfo(p.text(10, 20));
    tearNextRead(tear, 10, b);
    RunResult r = s_.run(p.exe, args);
    const std::string log = logSince(logged);
    EXPECT_EQ(countOf(log, "tore /"), 1u) << log;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              tornError(p) + p.name + ": note: nothing was written; the files are as they were\n");
    EXPECT_EQ(writesIn(log), 0u) << log;
    EXPECT_EQ(s_.entries("fat"), (std::vector<std::string>{p.info, p.binary}));
    return r;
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

TEST_P(TornReadTest, ABuildAloneWritesNothingFromATornRead) {
  const TornProgram& p = GetParam();
  s_.write("fat/" + p.binary, p.before());
  for (const Tear& tear : {kTears[0], kTears[1], kTears[2], kCut}) {
    SCOPED_TRACE(tear.name);
    RunResult r = runTorn(tear, 40, {"fat/" + p.info});
    EXPECT_EQ(r.out.find("generated"), std::string::npos) << r.out;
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
    writeInfo(p.text(10, 20));
    tearNextRead(tear, 10, 40);
    Terminal t(s_, p.exe, {"--watch", "fat/" + p.info});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(t.shows(waiting, 2)) << t.shown();
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.built(first, 40));

    // A save torn: saved in place, and saved over again in the middle of
    // its build's read.
    tearNextRead(tear, 50, 80);
    writeInfo(p.text(50, 60));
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

// A binary file dropped beside its info file: the verdict, whether the
// info file builds it as it is, is of the text read, so a torn read gives
// none.
TEST_P(TornReadTest, ACompareOfATornReadGivesNoVerdict) {
  const TornProgram& p = GetParam();
  s_.write("fat/" + p.binary, p.built(10, 20));
  for (const Tear& tear : {kTears[0], kTears[1]}) {
    SCOPED_TRACE(tear.name);
    RunResult r = runTorn(tear, 20, {"fat/" + p.binary});
    // The verdict's lines: neither "builds ... unchanged" nor "does not build".
    EXPECT_EQ(r.out.find("build"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Nothing was written."), std::string::npos) << r.out;
    EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.built(10, 20));
  }
}

// A write time far ahead of the present (a drive whose clock runs ahead)
// is no racy file that a wait could make safe: it is read at once, as
// ever, and built.
TEST_P(TornReadTest, AWriteTimeFarAheadIsBuiltAsEver) {
  const TornProgram& p = GetParam();
  s_.write("fat/" + p.binary, p.before());
  s_.write("fat/" + p.info, p.text(10, 20));
  const timespec ahead[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 24 * 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, s_.path("fat/" + p.info).c_str(), ahead, 0), 0);
  RunResult r = s_.run(p.exe, {"fat/" + p.info});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s_.read("fat/" + p.binary), p.built(10, 20));
}

INSTANTIATE_TEST_SUITE_P(Programs, TornReadTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<TornProgram>& p) {
                           return caseName(p.param);
                         });

}  // namespace
