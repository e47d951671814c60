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
