// The watch of saves on a terminal of its own (POSIX): the real programs
// with --watch on a new pseudo-terminal, their input and output; the test
// saves the info file as editors do, and reads what the window shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"
#include "tests/watch_files.h"

namespace {

// A program on a terminal of its own: what it shows, and keys typed.
class Terminal {
 public:
  Terminal(const Scratch& s, const std::string& exe, const std::vector<std::string>& args) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::string slave = ptsname(master_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    SpawnOptions o;
    o.dir = s.path("");
    o.in = o.out = o.err = slave;
    o.newSession = true;  // the terminal becomes its own: Ctrl-C reaches it
    o.defaultSignals = true;
    pid_ = spawn(exe, args, o);
  }
  ~Terminal() {
    if (pid_ > 0) end();
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads what the program shows until `text` stands in it `count` times,
  // or the program ends; a minute at most, so that a program that hangs
  // fails the test instead of stopping it.
  bool shows(const std::string& text, std::size_t count = 1) {
    for (int waited = 0; countOf(shown_, text) < count; ++waited) {
      if (waited == 600 || !readSome(100)) return false;
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits for the program to end; its status.
  int end() {
    while (readSome(100)) {
    }
    int status = waitFor(pid_);
    pid_ = -1;
    return status;
  }
  // What it showed, without the terminal's CRs.
  const std::string& shown() const { return shown_; }

 private:
  // False once the program has closed the terminal (it ended).
  bool readSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\r') shown_ += buffer[i];
    }
    return true;
  }

  int master_ = -1;
  int pid_ = -1;
  std::string shown_;
};

const WatchProgram kPrograms[] = {
    {"ostrel", OSTREL_EXE, "t.sc_", "t.scr", false},
    {"quarvel", QUARVEL_EXE, "t.ca_", "t.cam", true},
};

class WatchTerminalTest : public testing::TestWithParam<WatchProgram> {};

// The text between the `n`th line that says the window watches and the
// next: what one build showed.
std::string build(const std::string& shown, const std::string& waiting, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) at = shown.find(waiting, at) + waiting.size();
  return shown.substr(at, shown.find(waiting, at) - at);
}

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
    std::string first = build(t.shown(), waiting, 1);
    EXPECT_NE(first.find(" " + p.info + " was saved: built again\n"), std::string::npos) << first;
    EXPECT_NE(first.find(p.change(3, 5)), std::string::npos) << first;
    EXPECT_NE(first.find(closingReport(p.binary, "t")), std::string::npos) << first;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));

    // Saved by a new file renamed over it, as other editors save.
    s.write("t.new", p.infoText(6));
    ASSERT_EQ(std::rename(s.path("t.new").c_str(), s.path(p.info).c_str()), 0);
    ASSERT_TRUE(t.shows(waiting, 3)) << t.shown();
    std::string second = build(t.shown(), waiting, 2);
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

INSTANTIATE_TEST_SUITE_P(Programs, WatchTerminalTest, testing::ValuesIn(kPrograms), ByName());

}  // namespace
