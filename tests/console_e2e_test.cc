// The programs on a terminal of a set width (POSIX): the diagnostics on
// stderr are wrapped at the window's width, none inside a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e_support.h"
#include "tests/programs.h"

namespace {

// `s` in single quotes, for sh.
std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What `command` shows run in `folder` on a new terminal `columns` wide,
// through script(1), without the terminal's CRs and the screen clear; "" when
// it cannot be run so.
std::string onTerminal(const std::string& folder, int columns, const std::string& command) {
  std::string inner = "stty cols " + std::to_string(columns) + " rows 24 && cd " +
                      shellQuoted(folder) + " && exec " + command;
  std::string line = "script -qec " + shellQuoted(inner) + " /dev/null </dev/null 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string shown;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    shown.append(buffer, got);
  }
  pclose(pipe);
  std::string text;
  for (char c : shown) {
    if (c != '\r') text += c;
  }
  const std::string clear = "\x1b[2J\x1b[H";
  if (text.rfind(clear, 0) == 0) text.erase(0, clear.size());
  return text;
}

// script(1) and stty, to give a program a terminal of a set width.
bool haveTerminals() {
  return std::system("command -v script >/dev/null 2>&1 && command -v stty >/dev/null 2>&1") == 0;
}

// The example's SCR info file as t.sc_ in `s`, with one warning, at line 13.
void writeWithAWarning(const Scratch& s) {
  std::string info = Scratch::readSource("examples/track7.sc_");
  info.replace(info.find(": 4500"), 6, ": 4,500");
  s.write("t.sc_", info);
}

TEST(TerminalTest, WrapsTheDiagnosticsAtTheWindowsWidth) {
  if (!haveTerminals()) GTEST_SKIP() << "script(1) or stty is not installed";
  Scratch s;
  writeWithAWarning(s);
  std::string shown = onTerminal(s.path(""), 60, shellQuoted(kOstrel.exe) + " t.sc_ nosuch.sc_");
  if (shown.empty()) GTEST_SKIP() << "script(1) gives no terminal here";
  // The warning's own words are not this test's; its form is: wrapped, and
  // no line wider than the window but a lone word too long for any.
  std::size_t warning = shown.find("\nostrel:t.sc_:13: warning: ");
  ASSERT_NE(warning, std::string::npos) << shown;
  std::size_t next = shown.find('\n', warning + 1) + 1;
  EXPECT_EQ(shown.compare(next, 4, "    "), 0) << shown;
  EXPECT_NE(shown[next + 4], ' ') << shown;
  std::size_t columns = 0, words = 0;
  bool inWord = false;
  for (char c : shown) {
    if (c == '\n') {
      EXPECT_TRUE(columns <= 60 || words == 1) << shown;
      columns = words = 0;
      inWord = false;
      continue;
    }
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    if (c != ' ' && !inWord) ++words;
    inWord = c != ' ';
  }
  // No word stands alone on the last line of a message.
  EXPECT_NE(shown.find("\nostrel:t.scr: note: 1 warning above; the file was written\n"
                       "    as read\n"),
            std::string::npos)
      << shown;
  // The folder is a word longer than the room left: whole, on its own line.
  EXPECT_NE(shown.find("ostrel: note: looked for it in\n    " + s.path("") + "\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("I can't find 'nosuch.sc_' file !!!\n"), std::string::npos) << shown;
  EXPECT_EQ(s.read("t.scr").empty(), false);
}

// An editor that runs the build on a terminal says TERM=dumb: one message
// per line there, as in a file.
TEST(TerminalTest, ADumbTerminalGetsOneLinePerMessage) {
  if (!haveTerminals()) GTEST_SKIP() << "script(1) or stty is not installed";
  Scratch s;
  writeWithAWarning(s);
  std::string shown =
      onTerminal(s.path(""), 40, "env TERM=dumb " + shellQuoted(kOstrel.exe) + " --check t.sc_");
  if (shown.empty()) GTEST_SKIP() << "script(1) gives no terminal here";
  EXPECT_NE(shown.find("ostrel:t.sc_:13: warning: field 3 of entry 1 of view 1 is read as 4, not "
                       "4,500: write 4500\n"),
            std::string::npos)
      << shown;
}

}  // namespace

namespace {

// A write to standard output that a signal interrupts (EINTR, injected by
// strace into the run's first writes) is made again, as a file's write is:
// the run neither fails nor loses a byte of what it shows.
TEST(StdoutTest, AnInterruptedWriteIsMadeAgain) {
  std::string why;
  std::string strace = usableStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  Scratch s;
  s.write("t.scr", kOstrel.built);
  RunResult plain = s.run(kOstrel.exe, {"--decode", "-o", "-", "t.scr"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  s.write("t.sc_", kOstrel.infoText);
  RunResult report = s.run(kOstrel.exe, {"t.sc_"});
  ASSERT_EQ(report.status, 0) << report.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--decode", "-o", "-", "t.scr"},
        std::vector<std::string>{"t.sc_"}}) {
    std::vector<std::string> traced = straceOptions();
    for (const char* a : {"-o", "/dev/null", "-e", "inject=write:error=EINTR:when=1"}) {
      traced.emplace_back(a);
    }
    traced.push_back(kOstrel.exe);
    traced.insert(traced.end(), args.begin(), args.end());
    RunResult r = s.run(strace, traced);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.rawOut, args.size() > 1 ? plain.rawOut : report.rawOut);
  }
}

}  // namespace
