// End-to-end tests of what only Windows has: backslashes and drive letters
// in names, and a CAM or SCR file held open by another program.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "frame/windows_text.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"

namespace {

const std::string kOstrel = OSTREL_EXE;
const std::string kQuarvel = QUARVEL_EXE;

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Holds `path` open, letting others read it but not replace it, as an
// editor or the game might.
HANDLE lock(const std::string& path) {
  return CreateFileW(frame::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Holds `path` open without sharing it at all: no one else may even read it.
HANDLE holdAlone(const std::string& path) {
  return CreateFileW(frame::toWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsTest, WaitsForACamFileThatAnotherProgramHoldsAlone) {
  Scratch s;
  s.write("t.ca_", camCount("1") + camBlock(1));
  s.write("t.cam", le32({0}) + "tail");
  HANDLE h = holdAlone(s.path("t.cam"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread release([h] {
    Sleep(500);
    CloseHandle(h);
  });
  RunResult r = s.run(kQuarvel, {"t.ca_"});
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.cam"), le32(join({{1}, camFields(1)})) + "tail");
}

TEST(WindowsTest, ACamFileHeldAloneForGoodIsNamedAndLeftIntact) {
  Scratch s;
  s.write("t.ca_", camCount("1") + camBlock(1));
  const std::string old = le32({0}) + "tail";
  s.write("t.cam", old);
  HANDLE h = holdAlone(s.path("t.cam"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  RunResult r = s.run(kQuarvel, {"t.ca_"});
  CloseHandle(h);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "quarvel:t.cam: cannot open: it is in use by another program (is the game "
            "running?)\n");
  EXPECT_EQ(s.read("t.cam"), old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
}

TEST(WindowsTest, ReadsAPipedNameInTheConsoleCodePage) {
  Scratch s;
  const std::string name = "\xC3\x89t\xC3\xA9.sc_";  // "Été.sc_" in UTF-8
  s.write(name, kOneEntry);
  // What `echo Été.sc_ | ostrel.exe` pipes in from a batch file.
  UINT codePage = GetConsoleCP() != 0 ? GetConsoleCP() : GetOEMCP();
  std::wstring wide = frame::toWide(name);
  char narrow[64];
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), narrow,
                              sizeof narrow, nullptr, nullptr);
  ASSERT_GT(n, 0);
  RunResult r = s.run(kOstrel, {}, std::string(narrow, static_cast<std::size_t>(n)) + " \r\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(s.read("\xC3\x89t\xC3\xA9.scr"), kOneEntryScr);
}

TEST(WindowsTest, TakesBackslashesAndDriveLetters) {
  Scratch s;
  s.makeFolder("Tracks");
  s.write("Tracks/Track7.SC_", kOneEntry);
  RunResult relative = s.run(kOstrel, {"Tracks\\Track7.SC_"});
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_NE(relative.out.find("The 'Tracks\\track7.scr' file for 'track7' track"),
            std::string::npos);
  EXPECT_EQ(s.read("Tracks/track7.scr"), kOneEntryScr);

  std::string absolute = backslashed(s.path("Tracks/Track7.SC_"));  // C:\...\Tracks\Track7.SC_
  ASSERT_EQ(absolute[1], ':');
  RunResult full = s.run(kOstrel, {absolute});
  EXPECT_EQ(full.status, 0) << full.err;
  std::string written = absolute.substr(0, absolute.size() - 10) + "track7.scr";
  EXPECT_NE(full.out.find("The '" + written + "' file"), std::string::npos) << full.out;
}

TEST(WindowsTest, WaitsForAFileHeldOpenBriefly) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", "old");
  HANDLE h = lock(s.path("t.scr"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread release([h] {
    Sleep(300);
    CloseHandle(h);
  });
  RunResult r = s.run(kOstrel, {"t.sc_"});
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
}

TEST(WindowsTest, AFileThatStaysLockedIsLeftIntact) {
  Scratch s;
  s.write("t.ca_", camCount("1") + camBlock(1));
  const std::string old = le32({0}) + "tail";
  s.write("t.cam", old);
  HANDLE h = lock(s.path("t.cam"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  RunResult r = s.run(kQuarvel, {"t.ca_"});
  CloseHandle(h);
  EXPECT_EQ(r.status, 1);
  // Windows says "access denied" or "in use"; either way the message says why.
  EXPECT_TRUE(r.err ==
                  "quarvel:t.cam: cannot replace: access denied (is the file read-only, or open "
                  "in another program?)\n" ||
              r.err == "quarvel:t.cam: cannot replace: the file is in use by another program\n")
      << r.err;
  EXPECT_EQ(s.read("t.cam"), old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
}

}  // namespace
