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
#include "frame/files/path_parts.h"
#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"
#include "tests/step_events.h"
#include "tests/watch_files.h"

namespace frame {
namespace {

FileStamp stamp(std::uint64_t size, std::int64_t written, std::uint64_t file = 1) {
  return {true, size, written, 7, file};
}

// One moment of the watch: what the system tells then ("a" a write to a
// and its end, "a~" a write to a still open, "a." a close with no write),
// the files' stamps (those not given are as built), and the files due
// then ("a" saved, "-a" gone), which the test takes as they are.
struct Moment {
  std::int64_t at;
  std::string told;
  std::map<std::string, FileStamp> stamps;
  std::string due;
};

struct DueCase {
  std::string name;
  std::vector<Moment> moments;
  bool looked = false;  // the system may not tell of a's saves: its stamp is looked at
  bool held = false;    // a's writer holds it open until 1000 (where only that tells)
};

class DueTest : public testing::TestWithParam<DueCase> {};

TEST_P(DueTest, AFileIsDueOnceItsSaveHasEndedAndRested) {
  const DueCase& c = GetParam();
  SaveWatch watch({{"a", stamp(10, 100)}, {"b", stamp(20, 100)}}, {c.looked, false});
  std::map<std::string, FileStamp> now;
  auto stampNow = [&](const std::string& path) {
    auto it = now.find(path);
    return it == now.end() ? stamp(path == "a" ? 10 : 20, 100) : it->second;
  };
  for (const Moment& m : c.moments) {
    SCOPED_TRACE(m.at);
    now = m.stamps;
    std::istringstream told(m.told);
    for (std::string t; told >> t;) {
      watch.touched(t[0] == 'a' ? 0 : 1, m.at, t.size() == 1 || t[1] == '.',
                    t.size() == 1 || t[1] == '~');
    }
    watch.look(m.at, stampNow);
    std::string due;
    for (const SaveWatch::Due& d : watch.due(m.at, stampNow, [&](const std::string& path) {
           return c.held && path == "a" && m.at < 1000;
         })) {
      due += (due.empty() ? "" : " ") + std::string(d.gone ? "-" : "") + watch.path(d.file);
      watch.taken(d.file, d.gone ? FileStamp{} : stampNow(watch.path(d.file)));
    }
    EXPECT_EQ(due, m.due);
  }
}

const FileStamp kGone{};
const std::map<std::string, FileStamp> kSavedA = {{"a", stamp(11, 200)}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Watch, DueTest, testing::Values(
    DueCase{"nothing_told", {{0, "", {}, ""}, {5000, "", {}, ""}}},
    // Ended at 0: due once it has settled, and once.
    DueCase{"a_save_in_place", {{0, "a", kSavedA, ""}, {kSettleMs - 1, "", kSavedA, ""},
                                {kSettleMs, "", kSavedA, "a"}, {1000, "", kSavedA, ""}}},
    // The same length and time, another file: renamed over the old one.
    DueCase{"a_save_by_rename", {{0, "b", {{"b", stamp(20, 100, 2)}}, ""},
                                 {kSettleMs, "", {{"b", stamp(20, 100, 2)}}, "b"}}},
    // A burst of saves: each one settles again; one build.
    DueCase{"a_burst_of_saves", {{0, "a", kSavedA, ""}, {30, "a", kSavedA, ""}, {60, "a", kSavedA, ""},
                                 {100, "", kSavedA, ""}, {110, "", kSavedA, "a"}}},
    // Written in two pieces with a pause of 0.8 s, the file open all along:
    // nothing built from the half; the close ends the save.
    DueCase{"a_save_with_a_pause", {{0, "a~", {{"a", stamp(5, 150)}}, ""},
                                    {600, "", {{"a", stamp(5, 150)}}, ""},
                                    {800, "a~", kSavedA, ""}, {1700, "", kSavedA, ""},
                                    {1750, "a", kSavedA, ""}, {1800, "", kSavedA, "a"}}},
    // Written and left open: due once it has rested that long.
    DueCase{"a_write_left_open", {{0, "a~", kSavedA, ""}, {kRestMs - 1, "", kSavedA, ""},
                                  {kRestMs, "", kSavedA, "a"}}},
    // Closed with no write: nothing to build.
    DueCase{"closed_with_no_write", {{0, "a.", {}, ""}, {kSettleMs, "", {}, ""}, {1000, "", {}, ""}}},
    // Written with its stamp as it was (FAT's 2 seconds): built all the same.
    DueCase{"written_with_its_stamp_kept", {{0, "a", {}, ""}, {kSettleMs, "", {}, "a"}}},
    DueCase{"both_saved", {{0, "a b", {{"a", stamp(11, 200)}, {"b", stamp(21, 200)}}, ""},
                           {kSettleMs, "", {{"a", stamp(11, 200)}, {"b", stamp(21, 200)}}, "a b"}}},
    // Gone: said once; back: due again.
    DueCase{"gone_and_back", {{0, "a", {{"a", kGone}}, ""}, {kSettleMs, "", {{"a", kGone}}, "-a"},
                              {500, "a", {{"a", kGone}}, ""}, {600, "", {{"a", kGone}}, ""},
                              {1000, "a", {{"a", stamp(11, 900)}}, ""},
                              {1000 + kSettleMs, "", {{"a", stamp(11, 900)}}, "a"}}},
    // Looked at, as on a share: a stamp seen to change rests its time, from
    // each change seen.
    DueCase{"looked_at", {{0, "", kSavedA, ""}, {kRestMs - 1, "", kSavedA, ""},
                          {kRestMs, "", {{"a", stamp(12, 300)}}, ""},
                          {2 * kRestMs - 1, "", {{"a", stamp(12, 300)}}, ""},
                          {2 * kRestMs, "", {{"a", stamp(12, 300)}}, "a"}}, true},
    // Looked at, and saved back as it was before it rested: nothing.
    DueCase{"looked_at_saved_back", {{0, "", kSavedA, ""}, {1000, "", {}, ""},
                                     {5000, "", {}, ""}}, true},
    // Looked at, and told: the end told is taken.
    DueCase{"looked_at_and_told", {{0, "a", kSavedA, ""}, {kSettleMs, "", kSavedA, "a"}}, true},
    // Held open by its writer (where no close is told): due once let go.
    DueCase{"held_by_its_writer", {{0, "a", kSavedA, ""}, {kSettleMs, "", kSavedA, ""},
                                   {999, "", kSavedA, ""}, {1000, "", kSavedA, ""},
                                   {1000 + kSettleMs, "", kSavedA, "a"}}, false, true}),
    ByName());
// clang-format on

// When the watch must wake next: never while nothing is pending, and no
// later than the look at files looked at.
TEST(DueTest, TheWatchWakesOnlyForAFileDue) {
  SaveWatch watch({{"a", stamp(10, 100)}, {"b", stamp(20, 100)}});
  EXPECT_LT(watch.untilDue(0), 0);
  watch.touched(0, 100, true, true);
  EXPECT_EQ(watch.untilDue(120), kSettleMs - 20);
  watch.touched(1, 100, false, true);
  EXPECT_EQ(watch.untilDue(120), kSettleMs - 20);
  EXPECT_EQ(watch.untilDue(500), 0);
  SaveWatch looked({{"c", stamp(30, 100)}}, {true});
  EXPECT_EQ(looked.untilDue(0), kLookMs);
}

// A save made while the build of the save before it runs: that build read
// the file as it was, so the new save is due after it.
TEST(DueTest, ASaveDuringABuildIsDueAfterIt) {
  SaveWatch watch({{"a", stamp(10, 100)}});
  auto now = [](FileStamp s) { return [s](const std::string&) { return s; }; };
  auto free = [](const std::string&) { return false; };
  watch.touched(0, 0, true, true);
  ASSERT_EQ(watch.due(kSettleMs, now(stamp(11, 200)), free).size(), 1u);
  watch.touched(0, kSettleMs + 10, true, true);  // the second, told during the build
  watch.taken(0, stamp(11, 200));                // built from the first save
  EXPECT_TRUE(watch.due(kSettleMs + 20, now(stamp(12, 500)), free).empty());
  EXPECT_EQ(watch.due(2 * kSettleMs + 10, now(stamp(12, 500)), free).size(), 1u);
}

// Lines as a pipe or a terminal brings them, in pieces of any size.
TEST(LineSplitterTest, SplitsLinesAtAnyEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  for (const Case& c :
       {Case{"lf", {"a.sc_\n\n"}, {"a.sc_", ""}}, Case{"cr_lf", {"a.sc_\r\n\r\n"}, {"a.sc_", ""}},
        Case{"cr_lf_split", {"a.sc_\r", "\n", "b\r"}, {"a.sc_", "b"}},
        Case{"cr_alone", {"\r"}, {""}}, Case{"not_ended", {"a.s", "c_"}, {}},
        Case{"in_pieces", {"a.s", "c_\nb", ".sc_\n"}, {"a.sc_", "b.sc_"}}}) {
    SCOPED_TRACE(c.name);
    LineSplitter split;
    std::vector<std::string> lines;
    for (const std::string& piece : c.pieces) {
      split.add(piece.data(), piece.size());
      while (std::optional<std::string> line = split.next()) lines.push_back(*line);
    }
    EXPECT_EQ(lines, c.lines);
  }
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

// The key that opens the texts in the editor: offered to the events only
// while the run says there are texts for it; each press opens them under
// its time and says again what the window does; the watch goes on, its
// saves built, until Enter.
TEST(WatchKeyTest, TheKeyOpensTheTextsAndTheWatchGoesOn) {
  for (const bool editable : {true, false}) {
    SCOPED_TRACE(editable ? "offered" : "not offered");
    Scratch s;
    s.write("t.sc_", kOneEntry);
    StepEvents events;
    events.keysAt = {2, 5};
    events.actions[7] = [&] { s.write("t.sc_", kOneEntry + "; saved\r\n"); };
    events.enterAt = 12;
    std::vector<std::string> edits;
    std::string said;
    WatchCalls calls;
    calls.rebuild = [&](const std::string& path) {
      said += "built " + nameOf(path) + "\n";
      return Rebuilt{Rebuilt::End::kBuilt, stampOf(path)};
    };
    calls.typed = [](const std::string&) { return std::vector<WatchedFile>{}; };
    calls.waiting = [](const std::vector<WatchedFile>&) { return std::string("waiting"); };
    calls.say = [&](const std::string& text) { said += text; };
    calls.editable = [&] { return editable; };
    calls.edit = [&](const std::string& time) {
      edits.push_back(time);
      said += "edit\n";
    };
    watchSaves({{s.path("t.sc_"), stampOf(s.path("t.sc_"))}}, events, calls, false);
    EXPECT_EQ(edits, (editable ? std::vector<std::string>{"12:00:02", "12:00:05"}
                               : std::vector<std::string>{}));
    EXPECT_EQ(said, editable ? "\nwaitingedit\n\nwaitingedit\n\nwaiting\n\n12:00:08 t.sc_ was "
                               "saved: built again\nbuilt t.sc_\n\nwaiting"
                             : "\nwaiting\n\n12:00:08 t.sc_ was saved: built again\nbuilt "
                               "t.sc_\n\nwaiting");
    EXPECT_EQ(events.offered, editable ? kEditKey : 0);
  }
}

// Waits on the system's events over `console` once for each of `woken`:
// what each wait gives, a line typed, "closed" or "time" (nothing came in
// the 30 ms, which were waited for, whatever the timer's grain).
void expectWoken(Console& console, const std::vector<std::string>& woken) {
  std::unique_ptr<WatchEvents> events = systemEvents(console);
  for (const std::string& expected : woken) {
    std::int64_t before = events->now();
    WatchEvents::Woken w = events->wait(30);
    EXPECT_EQ(w.closed ? "closed" : w.line ? *w.line : "time", expected);
    if (expected == "time") {
      EXPECT_GE(events->now() - before, 15);
    }
  }
}

// The system's events over a stream of the caller's: a line in it is
// typed. Once it has ended, a window of the program's own is closed (no
// one is left to press Enter), and elsewhere each wait is a wait, not a
// loop that spins.
TEST(SystemEventsTest, ALineIsTypedAndAnEndedStreamClosesOnlyAWindowOfItsOwn) {
  struct Case {
    const char* name;
    std::string input;
    bool alone;
    std::vector<std::string> woken;  // what each wait gives: a line, "closed" or "time"
  };
  for (const Case& c : {Case{"lines", "t.sc_\n\n", false, {"t.sc_", "", "time"}},
                        Case{"ended_in_a_window_of_its_own", "", true, {"closed"}},
                        Case{"ended_elsewhere", "", false, {"time", "time"}}}) {
    SCOPED_TRACE(c.name);
    StringIn in(c.input);
    StringOut out, err;
    Console console{in, out, err, false, c.alone};
    expectWoken(console, c.woken);
  }
}

TEST(SystemEventsTest, TheTimeOfDayIsHoursMinutesAndSeconds) {
  StringIn in;
  StringOut out, err;
  Console console{in, out, err};
  std::string time = systemEvents(console)->timeOfDay();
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
// Standard input, over a pipe put in its place, read by the watch as the
// process's own: each line ended (by LF, or by CR as a terminal in raw
// mode sends it) is a line typed, those that came in one read each in
// turn; the end of input closes a window of the program's own, and ends
// nothing elsewhere, where a wait then still waits for the time.
TEST(SystemEventsTest, StandardInputGivesEachLineAndItsEnd) {
  struct Case {
    const char* name;
    std::string written;
    bool ended;
    bool alone;
    std::vector<std::string> woken;
  };
  int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  for (const Case& c : {Case{"two_lines_at_once", "t.sc_\n\n", false, false, {"t.sc_", "", "time"}},
                        Case{"a_cr", "\r", false, false, {"", "time"}},
                        Case{"no_line_end", "x", false, false, {"time"}},
                        Case{"ended_in_a_window_of_its_own", "a\n", true, true, {"a", "closed"}},
                        Case{"ended_elsewhere", "", true, false, {"time", "time"}}}) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.written.data(), c.written.size()),
              static_cast<ssize_t>(c.written.size()));
    if (c.ended) ::close(fds[1]);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    StringOut out, err;
    Console console{standardInput(), out, err, false, c.alone};
    expectWoken(console, c.woken);
    ::close(fds[0]);
    if (!c.ended) ::close(fds[1]);
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
}

// The system's notices of a folder (Linux): a save in place ends at the
// writer's close, a write still open does not; a new file renamed onto
// the name ends at once; another file of the folder is not told.
TEST(SystemEventsTest, TheSystemTellsOfSavesAndTheirEnd) {
  Scratch s;
  s.write("t.sc_", "1");
  StringIn in;
  StringOut out, err;
  Console console{in, out, err};
  std::unique_ptr<WatchEvents> events = systemEvents(console);
  ASSERT_TRUE(events->follow(0, s.path("t.sc_")));
  auto told = [&] {
    std::string text;
    for (int i = 0; i < 10; ++i) {  // a notice may come in pieces
      WatchEvents::Woken w = events->wait(i == 0 ? 5000 : 20);
      for (const WatchEvents::Touch& t : w.touched) text += t.ended ? "E" : "w";
      if (w.touched.empty() && i > 0) break;
    }
    return text;
  };
  int fd = ::open(s.path("t.sc_").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "22", 2), 2);
  std::string open = told();
  EXPECT_FALSE(open.empty());
  EXPECT_EQ(open.find('E'), std::string::npos) << open;
  ::close(fd);
  EXPECT_EQ(told().back(), 'E');
  s.write("new", "3");
  s.write("other.sc_", "3");
  ASSERT_EQ(std::rename(s.path("new").c_str(), s.path("t.sc_").c_str()), 0);
  EXPECT_EQ(told(), "E");
}

// A watch of a name relative to the working folder, whose folder is
// removed and made again: the file is found again there, by the folder's
// name, not looked for for ever in the folder removed.
TEST(SystemEventsTest, AFolderMadeAgainIsFoundAgain) {
  Scratch s;
  std::filesystem::create_directory(s.path("track"));
  s.write("track/t.sc_", "1");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(s.path("track").c_str()), 0);
  {
    StringIn in;
    StringOut out, err;
    Console console{in, out, err};
    std::unique_ptr<WatchEvents> events = systemEvents(console);
    ASSERT_TRUE(events->follow(0, "t.sc_"));
    std::filesystem::remove_all(s.path("track"));
    EXPECT_FALSE(stampOf("t.sc_").exists);
    bool toldGone = false;
    for (int i = 0; i < 50 && !toldGone; ++i) toldGone = !events->wait(100).touched.empty();
    EXPECT_TRUE(toldGone);
    std::filesystem::create_directory(s.path("track"));
    s.write("track/t.sc_", "2");
    bool toldBack = false;
    for (int i = 0; i < 50 && !toldBack; ++i) toldBack = !events->wait(100).touched.empty();
    EXPECT_TRUE(toldBack);
    EXPECT_TRUE(stampOf("t.sc_").exists);
  }
  ASSERT_EQ(::chdir(cwd), 0);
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
    StepEvents clock;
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

  RunResult run(const Scratch& s, StepEvents& clock) {
    StringIn in;
    StringOut out, err;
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
  StepEvents clock;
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
  EXPECT_EQ(countOf(r.out, "12:00:03 " + p.info + " was saved: built again\n"), 1u) << r.out;
  EXPECT_EQ(countOf(r.out, p.info + " is gone: it is built again when it comes back\n"), 1u);
  EXPECT_EQ(countOf(r.out, p.info + " is back: built again\n"), 1u);
  EXPECT_EQ(countOf(r.out, "Watching " + p.info + ": each save builds it again."), 5u) << r.out;
  // Each build under a blank line and its time; the last line ended.
  const std::string stop = "each save builds it again. Press Enter or Ctrl-C to stop.\n";
  EXPECT_EQ(countOf(r.out, stop + "\n12:00:03 " + p.info + " was saved: built again\n"), 1u)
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

// A save made during a build is built after it: a new file renamed over
// the one being read (which tears nothing: the file read is read whole,
// and built), and a save while the build writes its file.
TEST_P(WatchLoopTest, ASaveDuringABuildIsBuiltAfter) {
  const WatchProgram& p = GetParam();
  struct Case {
    const char* name;
    FileOperation during;
    bool byRename;
  };
  for (const Case& c : {Case{"renamed_over_during_the_read", FileOperation::kRead, true},
                        Case{"saved_during_the_replace", FileOperation::kReplace, false}}) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Windows renames nothing over a file open for reading: the editor waits.
    if (c.byRename) continue;
#endif
    Scratch s;
    RunResult r = saveAgainDuring(s, c.during, c.byRename);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("changed while it was read"), std::string::npos) << r.err;
    EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(6));
    EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(5));
  }
}

// A line typed while the watch runs (a file dropped into the window, and
// Enter): the file is built, and watched too, its saves built as those of
// the first; a name not found is said, and the watch goes on (the run
// then ends with status 1, as any run with a file that failed).
TEST_P(WatchLoopTest, AFileTypedWhileWatchingIsBuiltAndWatched) {
  const WatchProgram& p = GetParam();
  Scratch s;
  lay(s);
  std::filesystem::create_directory(std::filesystem::u8path(s.path("two")));
  s.write("two/" + p.info, p.infoText(7));
  s.write("two/" + p.binary, p.built(1));
  StepEvents events;
  events.lines[2] = "\"" + s.path("two/" + p.info) + "\"";
  events.lines[4] = s.path("none" + p.info);
  events.actions[6] = [&] { s.write("two/" + p.info, p.infoText(8)); };
  events.actions[12] = [&] { s.write(p.info, p.infoText(4)); };
  events.enterAt = 20;
  RunResult r = run(s, events);
  EXPECT_EQ(r.status, 1) << r.err;  // the name not found is a file of the run that failed
  EXPECT_BYTES_EQ(s.read("two/" + p.binary), p.built(8));
  EXPECT_BYTES_EQ(s.read("two/" + p.binary + ".bak"), p.built(7));
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(4));
  EXPECT_EQ(countOf(r.out, " was saved: built again\n"), 2u) << r.out;
  EXPECT_NE(r.out.find("I can't find '" + s.path("none" + p.info) + "' file !!!"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(countOf(r.out, "Watching " + p.info + " and " + p.info +
                               ": each save builds the file saved again."),
            4u)
      << r.out;
}

// A build that fails (a mistake saved) is not the end: the next save is
// built, and the status is that of the last build.
TEST_P(WatchLoopTest, AFailedBuildWaitsForTheNextSave) {
  const WatchProgram& p = GetParam();
  Scratch s;
  lay(s);
  StepEvents clock;
  clock.actions[2] = [&] { s.write(p.info, std::string("\0\0\0binary", 9)); };
  clock.enterAt = 12;
  RunResult failed = run(s, clock);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("nothing was written"), std::string::npos) << failed.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));
  StepEvents fixed;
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
