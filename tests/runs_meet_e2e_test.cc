// Runs that meet: one run at a time writes in a folder (the run lock), the
// last rename swaps the files and gives back one that another program put
// there meanwhile, and a file written while it is copied is never taken
// for what it held.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/commit/run_lock.h"
#include "frame/files/fault_injection.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"

namespace {

using frame::FileOperation;
using std::chrono::milliseconds;

class RunsMeetTest : public testing::TestWithParam<Program> {
 protected:
  void TearDown() override { frame::setFaultHook(nullptr); }
};

std::vector<std::string> temporariesIn(const Scratch& s) {
  std::vector<std::string> found;
  for (const std::string& name : s.entries()) {
    if (name.find(".oq-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// A second lock of one folder waits, says so once, and refuses when the
// wait runs out; once the first is let go, the next is taken at once.
TEST(RunLockTest, ASecondRunWaitsSaysSoOnceAndRefusesWhenItsWaitRunsOut) {
  Scratch s;
  std::optional<frame::RunLock> first =
      frame::RunLock::take(s.path(""), "t.scr", milliseconds(0), nullptr);
  ASSERT_TRUE(first->held()) << "no locks on this file system";
  EXPECT_FALSE(first->waited());
  // From another thread, as the lock of another run would be taken.
  int said = 0;
  std::string refusal;
  std::async(std::launch::async, [&] {
    try {
      frame::RunLock::take(s.path(""), "t.scr", milliseconds(300), [&] { ++said; });
    } catch (const frame::Failure& f) {
      refusal = f.where().file + ": " + f.where().message;
    }
  }).get();
  EXPECT_EQ(said, 1);
  EXPECT_EQ(refusal,
            "t.scr: another run has been writing in its folder for 0 seconds, so this run changed "
            "nothing: try again when it ends");
  first.reset();
  bool waited = true;
  std::async(std::launch::async, [&] {
    frame::RunLock next = frame::RunLock::take(s.path(""), "t.scr", milliseconds(300), nullptr);
    waited = next.waited() || !next.held();
  }).get();
  EXPECT_FALSE(waited);
  EXPECT_EQ(temporariesIn(s), std::vector<std::string>{});
  EXPECT_EQ(s.entries(), std::vector<std::string>{});  // the lock is no file
}

// A lock the system fails to take refuses the run, which changes nothing.
TEST_P(RunsMeetTest, ALockThatCannotBeTakenChangesNothing) {
  const Program& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  frame::setFaultHook(
      [](FileOperation o, const std::string&) { return o == FileOperation::kLock ? EIO : 0; });
  RunResult r = runInProcess(p.tool(), {p.info}, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(p.binary + ": error: cannot lock its folder against other runs"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(s.read(p.binary), p.old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
}

// A file that another program renames onto the target after the last look,
// as the last rename is under way, is swapped back and kept: the run fails
// with the race message, and every other file is as it was.
TEST_P(RunsMeetTest, AFileRenamedOntoTheTargetAtTheLastRenameIsKept) {
  const Program& p = GetParam();
#ifdef _WIN32
  GTEST_SKIP() << "Windows cannot swap two names in one step: a file renamed there in that "
                  "moment is replaced (README, How a file is replaced)";
#endif
  for (bool withBak : {false, true}) {
    SCOPED_TRACE(withBak ? "with a .bak before" : "first build");
    Scratch s;
    s.write(p.info, p.infoText);
    s.write(p.binary, p.old);
    if (withBak) s.write(p.binary + ".bak", "the bak before");
    s.write("theirs", "another program's file");
    bool raced = false;
    frame::setFaultHook([&](FileOperation o, const std::string& path) {
      if (o == FileOperation::kReplace && !raced && path == s.path(p.binary)) {
        raced = true;
        std::rename(s.path("theirs").c_str(), s.path(p.binary).c_str());
      }
      return 0;
    });
    RunResult r = runInProcess(p.tool(), {p.info}, s);
    frame::setFaultHook(nullptr);
    ASSERT_TRUE(raced);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(p.binary +
                         ": error: was changed by another program during this run, so it is not "
                         "replaced: try again"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(s.read(p.binary), "another program's file");
    EXPECT_EQ(temporariesIn(s), std::vector<std::string>{});
    EXPECT_EQ(s.exists(p.binary + ".bak"), withBak);
    if (withBak) {
      EXPECT_EQ(s.read(p.binary + ".bak"), "the bak before");
    }
    EXPECT_FALSE(s.exists(p.binary + ".orig"));
  }
}

#ifndef _WIN32
// Two runs on one track at once: the second waits for the first, saying so
// once, and then builds over what the first left, which it keeps as the
// .bak: nothing either run wrote is lost. The first run here is the test,
// holding the lock while it puts its own build in place.
TEST_P(RunsMeetTest, ASecondRunWaitsForTheFirstAndKeepsWhatItBuilt) {
  const Program& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  ASSERT_EQ(::mkfifo(s.path("err").c_str(), 0600), 0);
  std::optional<frame::RunLock> first =
      frame::RunLock::take(s.path(""), p.binary, milliseconds(0), nullptr);
  if (!first->held()) GTEST_SKIP() << "no locks on this file system";
  SpawnOptions o;
  o.dir = s.path("");
  o.err = s.path("err");
  int pid = spawn(p.exe, {p.info}, o);
  std::ifstream err(s.path("err"));
  std::string said, line;
  while (std::getline(err, line)) {
    said += line + "\n";
    if (line.find("waiting for it to end") != std::string::npos) break;
  }
  EXPECT_EQ(said, p.name + std::string(":") + p.binary +
                      ": note: another run is writing in its folder: waiting for it to end (at "
                      "most 20 seconds)\n");
  // The first run's build, put in place as a run puts it.
  const std::string firstBuild = p.old + "!";
  s.write("first.tmp", firstBuild);
  std::rename(s.path("first.tmp").c_str(), s.path(p.binary).c_str());
  first.reset();
  std::string rest((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(waitFor(pid), 0) << rest;
  EXPECT_EQ(rest.find("waiting"), std::string::npos) << rest;
  EXPECT_EQ(s.read(p.binary + ".bak"), firstBuild);
  EXPECT_EQ(s.read(p.binary + ".orig"), firstBuild);
  EXPECT_EQ(temporariesIn(s), std::vector<std::string>{});
}
#endif

// Whether a write here moves a file's change time even in the same tick of
// the clock as the write before (the kernel's fine-grained times once the
// time was looked at): else a change the test makes may not show.
bool fineChangeTimes(const Scratch& s) {
  s.write("probe", "abcd");
  struct stat before {};
  struct stat after {};
  ::stat(s.path("probe").c_str(), &before);
  std::ofstream(s.path("probe"), std::ios::app) << "e";
  ::stat(s.path("probe").c_str(), &after);
  std::remove(s.path("probe").c_str());
#ifdef _WIN32
  return after.st_ctime != before.st_ctime;
#else
  return after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
         after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
#endif
}

// The old file written in place while it is copied (the game saving its
// CAM file as its tail is copied, a backup written as it is put back) gives
// no build: the run says so, and replaces nothing.
TEST_P(RunsMeetTest, AFileWrittenWhileItIsCopiedGivesNoBuild) {
  const Program& p = GetParam();
  const bool tail = std::string(p.name) == "quarvel";
  for (bool goingBack : {false, true}) {
    if (!tail && !goingBack) continue;  // ostrel copies no tail
    SCOPED_TRACE(goingBack ? "going back" : "a build");
    Scratch s;
    if (!fineChangeTimes(s)) GTEST_SKIP() << "change times here are too coarse to show the write";
    s.write(p.info, p.infoText);
    s.write(p.binary, goingBack ? p.built : p.old);
    s.write(p.binary + ".bak", p.old);
    const std::string source = goingBack ? p.binary + ".bak" : p.binary;
    bool held = false, written = false;
    frame::setFaultHook([&](FileOperation o, const std::string& path) {
      if (o == FileOperation::kHoldFolder) held = true;  // the commit under way
      if (o == FileOperation::kRead && held && !written && path == s.path(source)) {
        // In place, as the copy starts: the same length, a new last byte.
        written = true;
        std::fstream f(s.path(source), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-1, std::ios::end);
        f.put('!');
      }
      return 0;
    });
    const std::string before = s.read(p.binary);
    RunResult r = runInProcess(p.tool(), {goingBack ? source : p.info}, s);
    frame::setFaultHook(nullptr);
    ASSERT_TRUE(written) << "the copy was never reached";
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(source +
                         ": error: changed while it was read; try again when nothing writes it\n"),
              std::string::npos)
        << r.err;
    std::string changed = p.old;
    changed.back() = '!';
    EXPECT_EQ(s.read(source), changed);
    if (goingBack) {
      EXPECT_EQ(s.read(p.binary), before);
    }
    EXPECT_EQ(temporariesIn(s), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RunsMeetTest, testing::Values(kOstrel, kQuarvel),
                         [](const testing::TestParamInfo<Program>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
