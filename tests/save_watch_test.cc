// The watch of saves: which file is due when (in memory, over stamps made
// up), and the loop over real files in this process, with a clock that
// the test moves, so that nothing hangs on the real time.
#include "frame/watch/save_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "frame/files/fault_injection.h"
#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"
#include "tests/step_clock.h"
#include "tests/watch_files.h"

namespace frame {
namespace {

FileStamp stamp(std::uint64_t size, std::int64_t written, std::uint64_t file = 1) {
  return {true, size, written, 7, file};
}

// One look at the files: the time, each file's stamp then, and the files
// due ("a" saved, "-a" gone); `taken` is what the test then does with them.
struct Look {
  std::int64_t at;
  std::map<std::string, FileStamp> stamps;
  std::string due;
};

struct DueCase {
  std::string name;
  std::vector<Look> looks;
};

class DueTest : public testing::TestWithParam<DueCase> {};

TEST_P(DueTest, AFileIsDueOnceItsSaveRests) {
  SaveWatch watch({{"a", stamp(10, 100)}, {"b", stamp(20, 100)}});
  for (const Look& look : GetParam().looks) {
    SCOPED_TRACE(look.at);
    std::string due;
    for (const SaveWatch::Due& d : watch.look(look.at, [&](const std::string& path) {
           auto it = look.stamps.find(path);
           return it == look.stamps.end() ? stamp(path == "a" ? 10 : 20, 100) : it->second;
         })) {
      due += (due.empty() ? "" : " ") + std::string(d.gone ? "-" : "") + watch.path(d.file);
      // Taken as it is now: built, or said to be gone.
      watch.taken(d.file, d.gone ? FileStamp{} : look.stamps.at(watch.path(d.file)));
    }
    EXPECT_EQ(due, look.due);
  }
}

const FileStamp kGone{};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Watch, DueTest, testing::Values(
    DueCase{"nothing_saved", {{0, {}, ""}, {1000, {}, ""}}},
    // Seen at 0, rested at 400: due then, and once.
    DueCase{"a_save_in_place", {{0, {{"a", stamp(11, 200)}}, ""}, {200, {{"a", stamp(11, 200)}}, ""},
                                {400, {{"a", stamp(11, 200)}}, "a"}, {600, {{"a", stamp(11, 200)}}, ""}}},
    // The same length and time, another file: renamed over the old one.
    DueCase{"a_save_by_rename", {{0, {{"b", stamp(20, 100, 2)}}, ""},
                                 {500, {{"b", stamp(20, 100, 2)}}, "b"}}},
    // Written in pieces: each piece starts the rest again; one build.
    DueCase{"a_save_in_pieces", {{0, {{"a", stamp(0, 200)}}, ""}, {300, {{"a", stamp(5, 300)}}, ""},
                                 {600, {{"a", stamp(11, 600)}}, ""}, {900, {{"a", stamp(11, 600)}}, ""},
                                 {1000, {{"a", stamp(11, 600)}}, "a"}}},
    // Saved back as it was before the rest is over: nothing to build.
    DueCase{"saved_back_as_it_was", {{0, {{"a", stamp(11, 200)}}, ""}, {200, {}, ""}, {800, {}, ""}}},
    DueCase{"both_saved", {{0, {{"a", stamp(11, 200)}, {"b", stamp(21, 200)}}, ""},
                           {400, {{"a", stamp(11, 200)}, {"b", stamp(21, 200)}}, "a b"}}},
    // Gone: said once; back: due again.
    DueCase{"gone_and_back", {{0, {{"a", kGone}}, ""}, {400, {{"a", kGone}}, "-a"},
                              {800, {{"a", kGone}}, ""}, {1000, {{"a", stamp(11, 900)}}, ""},
                              {1400, {{"a", stamp(11, 900)}}, "a"}}},
    // Gone when first looked at, long after the build: it rests first too.
    DueCase{"gone_at_the_first_look", {{1000, {{"a", kGone}}, ""}, {1400, {{"a", kGone}}, "-a"}}}),
    ByName());
// clang-format on

// A save made while the build of the save before it runs: that build read
// the file as it was, so the new save is due after it.
TEST(DueTest, ASaveDuringABuildIsDueAfterIt) {
  SaveWatch watch({{"a", stamp(10, 100)}});
  auto now = [](FileStamp s) { return [s](const std::string&) { return s; }; };
  watch.look(0, now(stamp(11, 200)));
  ASSERT_EQ(watch.look(400, now(stamp(11, 200))).size(), 1u);
  watch.taken(0, stamp(11, 200));                             // built from the first save
  EXPECT_TRUE(watch.look(600, now(stamp(12, 500))).empty());  // the second, seen
  EXPECT_EQ(watch.look(1000, now(stamp(12, 500))).size(), 1u);
}

// The line under each build names the files watched, without folders.
TEST(WatchingTextTest, NamesTheFilesWatched) {
  struct Case {
    std::vector<std::string> paths;
    std::string text;
  };
  for (const Case& c : {Case{{"d/t.sc_"}, "Watching t.sc_: each save builds it again."},
                        Case{{"a.sc_", "d/b.sc_", "c.sc_"},
                             "Watching a.sc_, b.sc_ and c.sc_: each save builds the file saved "
                             "again."}}) {
    std::vector<WatchedFile> files;
    for (const std::string& path : c.paths) files.push_back({path, FileStamp{}});
    EXPECT_EQ(watchingText(files), c.text);
  }
}

// The system's clock over a stream of the caller's: a line in it is Enter.
// Once it has ended, a window of the program's own is closed (no one is
// left to press Enter), and elsewhere each wait is a wait, not a loop that
// spins.
TEST(SystemClockTest, ALineIsEnterAndAnEndedStreamClosesOnlyAWindowOfItsOwn) {
  struct Case {
    const char* name;
    std::string input;
    bool alone;
    std::vector<bool> enters;  // what each wait returns
  };
  for (const Case& c : {Case{"a_line", "\n", false, {true, false}},
                        Case{"ended_in_a_window_of_its_own", "", true, {true}},
                        Case{"ended_elsewhere", "", false, {false, false}}}) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    std::ostringstream out, err;
    Console console{in, out, err, false, c.alone};
    std::unique_ptr<WatchClock> clock = systemClock(console);
    for (bool enter : c.enters) {
      std::int64_t before = clock->now();
      EXPECT_EQ(clock->enterWithin(30), enter);
      if (!enter) {
        EXPECT_GE(clock->now() - before, 15);  // a wait, whatever the timer's grain
      }
    }
  }
}

TEST(SystemClockTest, TheTimeOfDayIsHoursMinutesAndSeconds) {
  std::istringstream in;
  std::ostringstream out, err;
  Console console{in, out, err};
  std::string time = systemClock(console)->timeOfDay();
  ASSERT_EQ(time.size(), 8u) << time;
  for (std::size_t i = 0; i < time.size(); ++i) {
    if (i == 2 || i == 5) {
      EXPECT_EQ(time[i], ':') << time;
    } else {
      EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
    }
  }
}

#ifndef _WIN32
// Enter on standard input, over a pipe put in its place: a line ended (by
// LF, or by CR as a terminal in raw mode sends it) is Enter; the end of
// input closes it, and a wait on closed input still waits. The pipe does
// not block, so that a read the poll did not allow fails instead of hanging.
TEST(EnterOnStdinTest, ALineEndedIsEnterAndTheEndClosesTheInput) {
  struct Case {
    const char* name;
    std::string written;
    bool ended;
    bool enter;
    bool open;  // afterwards
  };
  int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  for (const Case& c :
       {Case{"a_line", "x\n", false, true, true}, Case{"a_cr", "\r", false, true, true},
        Case{"no_line_end", "x", false, false, true}, Case{"nothing_yet", "", false, false, true},
        Case{"ended", "", true, false, false}}) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(::write(fds[1], c.written.data(), c.written.size()),
              static_cast<ssize_t>(c.written.size()));
    if (c.ended) ::close(fds[1]);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    bool open = true;
    EXPECT_EQ(enterOnStdin(20, open), c.enter);
    EXPECT_EQ(open, c.open);
    if (!open) {
      auto before = std::chrono::steady_clock::now();
      EXPECT_FALSE(enterOnStdin(20, open));
      EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    }
    ::close(fds[0]);
    if (!c.ended) ::close(fds[1]);
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
}
#endif

class WatchLoopTest : public testing::TestWithParam<WatchProgram> {
 protected:
  const Tool& tool() const { return GetParam().cam ? quarvel::tool() : ostrel::tool(); }

  // The info file with 3, and the binary file of 1 that it replaces.
  void lay(const Scratch& s) {
    s.write(GetParam().info, GetParam().infoText(3));
    s.write(GetParam().binary, GetParam().built(1));
  }

  // The info file built from 3, then saved with 5; the first `op` of the
  // build of that save (a read of the info file, the replace of the binary
  // file) saves it again with 6, in a longer file.
  RunResult saveAgainDuring(const Scratch& s, FileOperation op, bool byRename = false) {
    const WatchProgram& p = GetParam();
    lay(s);
    StepClock clock;
    bool armed = false;
    clock.actions[2] = [&] {
      s.write(p.info, p.infoText(5));
      armed = true;
    };
    setFaultHook([&](FileOperation o, const std::string& path) {
      if (armed && o == op && (op != FileOperation::kRead || path == s.path(p.info))) {
        armed = false;
        s.write(byRename ? "new" : p.info, p.infoText(6) + "; a longer file\r\n");
        if (byRename) {
          std::filesystem::rename(std::filesystem::u8path(s.path("new")),
                                  std::filesystem::u8path(s.path(p.info)));
        }
      }
      return 0;
    });
    clock.enterAt = 20;
    return run(s, clock);
  }

  RunResult run(const Scratch& s, StepClock& clock) {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false};
    RunResult r;
    r.status = runTool(tool(), {"--watch", s.path(GetParam().info)}, console, &clock);
    setFaultHook(nullptr);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
};

// A save in place and a save by rename: one build each, with its changes;
// a file gone and back: said, then built.
TEST_P(WatchLoopTest, EachSaveIsBuiltOnce) {
  const WatchProgram& p = GetParam();
  Scratch s;
  lay(s);
  StepClock clock;
  clock.actions[2] = [&] { s.write(p.info, p.infoText(5)); };  // in place
  clock.actions[10] = [&] {
    s.write("new", p.infoText(6));
    std::filesystem::rename(std::filesystem::u8path(s.path("new")),
                            std::filesystem::u8path(s.path(p.info)));
  };
  clock.actions[20] = [&] { std::remove(s.path(p.info).c_str()); };
  clock.actions[30] = [&] { s.write(p.info, p.infoText(7)); };
  clock.enterAt = 40;
  RunResult r = run(s, clock);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
  EXPECT_EQ(countOf(r.out, "12:00:04 " + p.info + " was saved: built again\n"), 1u) << r.out;
  EXPECT_EQ(countOf(r.out, p.info + " is gone: it is built again when it comes back\n"), 1u);
  EXPECT_EQ(countOf(r.out, p.info + " is back: built again\n"), 1u);
  EXPECT_EQ(countOf(r.out, "Watching " + p.info + ": each save builds it again."), 5u) << r.out;
  // Each build under a blank line and its time; the last line ended.
  const std::string stop = "each save builds it again. Press Enter or Ctrl-C to stop.\n";
  EXPECT_EQ(countOf(r.out, stop + "\n12:00:04 " + p.info + " was saved: built again\n"), 1u)
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), stop.size())), stop) << r.out;
  EXPECT_EQ(countOf(r.out, closingReport(s.path(p.binary), "t")), 4u);
  std::vector<std::string> notes = notesOf(r.err);
  for (const std::string& change :
       {p.change(1, 3), p.change(3, 5), p.change(5, 6), p.change(6, 7)}) {
    EXPECT_EQ(std::count(notes.begin(), notes.end(), change), 1) << change << "\n" << r.err;
  }
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(7));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(6));  // each save a run of its own
  EXPECT_BYTES_EQ(s.read(p.binary + ".orig"), p.built(1));
  EXPECT_EQ(s.entries(),
            (std::vector<std::string>{p.info, p.binary, p.binary + ".bak", p.binary + ".orig"}));
}

// A file that changes while it is read is not built from what was read: it
// is read again once it rests.
TEST_P(WatchLoopTest, ATornReadIsReadAgain) {
  const WatchProgram& p = GetParam();
  Scratch s;
  // Saved again while the build reads the save before: in the middle of
  // the read, as a real editor may.
  RunResult r = saveAgainDuring(s, FileOperation::kRead);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(p.info + ": error: changed while it was read, so nothing was built from it"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(countOf(r.out, p.info + " changed while it was read: it is read again once it rests\n"),
            1u)
      << r.out;
  EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
  // Never built from the read that tore: the step back is the first build.
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(6));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(3));
  std::vector<std::string> notes = notesOf(r.err);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), p.change(3, 6)), 1) << r.err;
}

// A build alone over a torn read says that the file changed, and nothing
// of the text it read: a warning, or an error, of what the file never held.
// Saved again after the first read, with more behind the text read: the
// rest of the read brings a line that warns, or a NUL byte, which no CAM
// info file holds (behind its last entry, an SCR info file may hold any).
TEST_P(WatchLoopTest, ATornBuildShowsNothingOfWhatItRead) {
  const WatchProgram& p = GetParam();
  const char* program = p.cam ? "quarvel" : "ostrel";
  std::vector<std::string> more = {p.cam ? at("  field 10", 40, "5") : at("  field", 33, "5")};
  if (p.cam) more.push_back(std::string("\0\r\n", 3));
  for (const std::string& behind : more) {
    Scratch s;
    lay(s);
    bool armed = true;
    setFaultHook([&](FileOperation o, const std::string& path) {
      if (armed && o == FileOperation::kRead && path == s.path(p.info)) {
        armed = false;
        s.write(p.info, p.infoText(3) + behind);
      }
      return 0;
    });
    RunResult r = runInProcess(tool(), {p.info}, s);
    setFaultHook(nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(program) + ":" + s.path(p.info) +
                         ": error: changed while it was read, so nothing was built from it\n" +
                         program + ": note: nothing was written; the files are as they were\n");
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(1));
  }
}

// A new file renamed over the one being read tears nothing: the file read
// is read whole, built, and the new one built after it.
TEST_P(WatchLoopTest, ASaveByRenameDuringAReadIsBuiltAfter) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows renames nothing over a file open for reading: the editor waits";
#endif
  const WatchProgram& p = GetParam();
  Scratch s;
  RunResult r = saveAgainDuring(s, FileOperation::kRead, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("changed while it was read"), std::string::npos) << r.err;
  EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(6));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(5));
}

// A save made while a build writes its file is built after it.
TEST_P(WatchLoopTest, ASaveDuringABuildIsBuiltAfter) {
  const WatchProgram& p = GetParam();
  Scratch s;
  RunResult r = saveAgainDuring(s, FileOperation::kReplace);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(6));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(5));
}

// A build that fails (a mistake saved) is not the end: the next save is
// built, and the status is that of the last build.
TEST_P(WatchLoopTest, AFailedBuildWaitsForTheNextSave) {
  const WatchProgram& p = GetParam();
  Scratch s;
  lay(s);
  StepClock clock;
  clock.actions[2] = [&] { s.write(p.info, std::string("\0\0\0binary", 9)); };
  clock.enterAt = 12;
  RunResult failed = run(s, clock);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("nothing was written"), std::string::npos) << failed.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));
  StepClock fixed;
  fixed.actions[2] = [&] { s.write(p.info, std::string("\0\0\0binary", 9)); };
  fixed.actions[6] = [&] { s.write(p.info, p.infoText(4)); };
  fixed.enterAt = 14;
  RunResult r = run(s, fixed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(4));
}

// What the watch refuses, and what it does not watch.
TEST(WatchLoopTest, WatchGoesWithABuild) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", kOneEntryScr);
  RunResult checked = runInProcess(ostrel::tool(), {"--watch", "--check", "t.sc_"}, s);
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.err.find("error: --watch builds info files again as they are saved: it goes "
                             "with a build, not with --check or --decode"),
            std::string::npos)
      << checked.err;
  // A decode dropped: nothing built, nothing watched, and it says so.
  Scratch d;
  d.write("t.scr", kOneEntryScr);
  RunResult dropped = runInProcess(ostrel::tool(), {"--watch", "t.scr"}, d);
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_NE(dropped.err.find("note: --watch: no info file was built, so none is watched"),
            std::string::npos)
      << dropped.err;
  EXPECT_EQ(dropped.out.find("Watching"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, WatchLoopTest, testing::ValuesIn(kWatched), ByName());

}  // namespace
}  // namespace frame
