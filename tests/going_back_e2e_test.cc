// Going back to a backup, end to end for both programs: a backup that is no
// file of the program's kind is refused under its own name, whatever its
// size; one that is no file at all is refused as the source; a backup that
// is the file itself changes nothing; the file put back takes the backup's
// permission bits, and a name made anew is in lower case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const Program kBoth[] = {kOstrel, kQuarvel};

class GoingBackTest : public testing::TestWithParam<Program> {};

// A backup that does not read as a file of the program's kind takes the
// track's file's place neither in a run nor in a check: the error names the
// backup, not the file it would go back to, and nothing is written. A
// large one is told by its counts and its size alone (a sparse gigabyte of
// zeros is not read through).
TEST_P(GoingBackTest, ABackupOfAnotherKindIsRefusedNamingIt) {
  const Program& p = GetParam();
  const bool ostrel = p.name == std::string("ostrel");
  struct Junk {
    const char* what;
    std::string bytes;
    std::uint64_t size;  // made this long, sparse, behind the bytes
    std::string why;     // in the message
  };
  const std::vector<Junk> junk = {
      {"text", "not a track file at all", 0, ostrel ? "is not an SCR file, or is damaged" : ""},
      {"two bytes", "ab", 0, ostrel ? "an SCR file starts with 8 bytes of counts" : "4-byte"},
      {"a sparse gigabyte of zeros", "", 1ull << 30,
       ostrel ? "make a file of 8 bytes, but it" : ""},
      {"counts past its end", le32({1, 1000}), 0,
       ostrel ? "make a file of 16008 bytes" : "its camera count, 1, needs 40 bytes"},
  };
  for (const Junk& j : junk) {
    for (const char* suffix : {".bak", ".orig"}) {
      for (bool check : {false, true}) {
        SCOPED_TRACE(std::string(j.what) + suffix + (check ? " checked" : ""));
        // A valid CAM file of zeros: quarvel's gigabyte of zeros is one
        // with no cameras and a long tail, so only the other cases apply.
        if (!ostrel && j.bytes.empty()) continue;
        Scratch s;
        s.write(p.binary, p.built);
        const std::string backup = p.binary + suffix;
        s.write(backup, j.bytes);
        if (j.size > 0)
          std::filesystem::resize_file(std::filesystem::u8path(s.path(backup)), j.size);
        std::vector<std::string> args = {backup};
        if (check) args.insert(args.begin(), "--check");
        RunResult r = s.run(p.exe, args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string(p.name) + ":" + backup + ": error: "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(j.why), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(p.name + std::string(":") + p.binary + ": "), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("back to"), std::string::npos) << r.out;
        EXPECT_BYTES_EQ(s.read(p.binary), p.built);
        EXPECT_EQ(s.entries(), (std::vector<std::string>{p.binary, backup}));
      }
    }
  }
}

// A backup given in upper case, of a file that is gone: the file made
// again is named in lower case, as every file the programs make.
TEST_P(GoingBackTest, AFileMadeAgainIsNamedInLowerCase) {
  const Program& p = GetParam();
  Scratch s;
  std::string upper = p.binaryOf("T");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string backup = upper + ".BAK";
  s.write(backup, p.old);
  RunResult r = s.run(p.exe, {backup});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(p.binary + " is back to " + backup), std::string::npos) << r.out;
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{backup, p.binary}));
}

// --decode of a backup decodes it into the track's info file: the backup
// is not put back.
TEST_P(GoingBackTest, ADecodeOfABackupPutsNothingBack) {
  const Program& p = GetParam();
  Scratch s;
  s.write(p.binary, p.built);
  s.write(p.binary + ".bak", p.old);
  RunResult text = s.run(p.exe, {"--decode", "-o", "-", p.binary + ".bak"});
  ASSERT_EQ(text.status, 0) << text.err;
  RunResult r = s.run(p.exe, {"--decode", p.binary + ".bak"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.old);
  EXPECT_BYTES_EQ(s.read(p.info), text.rawOut);
}

#ifndef _WIN32
// A backup that is no regular file is refused as the file the user named:
// not as a backup in the way, and without opening it (a pipe would hold
// the run until something writes it). (A folder so named is opened up as
// any folder named: it holds no info file.)
TEST_P(GoingBackTest, ABackupThatIsNoFileIsRefusedAsTheSource) {
  const Program& p = GetParam();
  const std::string orig = p.binary + ".orig";
  for (const char* what : {"pipe", "device"}) {
    for (bool check : {false, true}) {
      SCOPED_TRACE(std::string(what) + (check ? " checked" : ""));
      Scratch s;
      s.write(p.binary, p.built);
      if (what == std::string("pipe")) {
        ASSERT_EQ(::mkfifo(s.path(orig).c_str(), 0644), 0);
      } else {
        ASSERT_EQ(::symlink("/dev/null", s.path(orig).c_str()), 0);
      }
      std::vector<std::string> args = {orig};
      if (check) args.insert(args.begin(), "--check");
      RunResult r = s.run(p.exe, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string(p.name) + ":" + orig +
                           ": error: is not a regular file (a device, a pipe or a socket?), so "
                           "nothing is put back from it"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.err.find("--no-backup"), std::string::npos) << r.err;
      EXPECT_BYTES_EQ(s.read(p.binary), p.built);
      EXPECT_EQ(s.entries(), (std::vector<std::string>{p.binary, orig}));
    }
  }
}

// A backup that is the file itself (a hard link, or a link to it) changes
// nothing: "unchanged", status 0, nothing written or made; also for a file
// too large to be compared record by record.
TEST_P(GoingBackTest, GoingBackToTheFileItselfChangesNothing) {
  const Program& p = GetParam();
  const bool ostrel = p.name == std::string("ostrel");
  const std::string bak = p.binary + ".bak";
  for (const char* how : {"hard link", "symbolic link", "large"}) {
    for (bool check : {false, true}) {
      SCOPED_TRACE(std::string(how) + (check ? " checked" : ""));
      const bool hard = how != std::string("symbolic link");
      Scratch s;
      std::string bytes = p.built;
      if (how == std::string("large")) {
        // 1.1 million entries, or half a million cameras: beyond the compare.
        bytes = ostrel ? le32({1, 1100000}) : le32({500000});
        s.write(p.binary, bytes);
        std::filesystem::resize_file(std::filesystem::u8path(s.path(p.binary)),
                                     ostrel ? 8 + 16ull * 1100000 : 4 + 36ull * 500000);
        bytes = s.read(p.binary);
      } else {
        s.write(p.binary, bytes);
      }
      if (hard) {
        ASSERT_EQ(::link(s.path(p.binary).c_str(), s.path(bak).c_str()), 0);
      } else {
        ASSERT_EQ(::symlink(p.binary.c_str(), s.path(bak).c_str()), 0);
      }
      struct stat before;
      ASSERT_EQ(::stat(s.path(p.binary).c_str(), &before), 0);
      std::vector<std::string> args = {bak};
      if (check) args.insert(args.begin(), "--check");
      RunResult r = s.run(p.exe, args);
      EXPECT_EQ(r.status, 0) << r.err;
      // A check writes nothing anyway; a run says it wrote nothing.
      EXPECT_EQ(notesOf(r.err),
                std::vector<std::string>{check ? "unchanged" : "unchanged, so nothing was written"})
          << r.err;
      EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
      struct stat after;
      ASSERT_EQ(::stat(s.path(p.binary).c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced, not even by its own bytes
      EXPECT_BYTES_EQ(s.read(p.binary), bytes);
      EXPECT_EQ(s.entries(), (std::vector<std::string>{p.binary, bak}));
    }
  }
}

// A .orig that is the runner's own link to a file elsewhere is put back
// from what it leads to: it is the source here, not a backup in the way.
TEST_P(GoingBackTest, AnOrigThatIsALinkIsPutBackFromWhatItLeadsTo) {
  const Program& p = GetParam();
  Scratch s;
  s.makeFolder("kept");
  s.write("kept/game", p.old);
  s.write(p.binary, p.built);
  ASSERT_EQ(::symlink("kept/game", s.path(p.binary + ".orig").c_str()), 0);
  RunResult r = s.run(p.exe, {p.binary + ".orig"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built);
  EXPECT_BYTES_EQ(s.read("kept/game"), p.old);
}

// The file put back takes the backup's permission bits, not those of the
// file it replaces: a backup only its owner may read is not put back as a
// file that anyone may read. The file replaced keeps its own in .bak.
TEST_P(GoingBackTest, TheFilePutBackTakesTheBackupsMode) {
  const Program& p = GetParam();
  Scratch s;
  s.write(p.binary, p.built);
  s.write(p.binary + ".orig", p.old);
  ASSERT_EQ(::chmod(s.path(p.binary).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(s.path(p.binary + ".orig").c_str(), 0600), 0);
  RunResult r = s.run(p.exe, {p.binary + ".orig"}, "", 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
  EXPECT_EQ(s.mode(p.binary), 0600u);
  EXPECT_EQ(s.mode(p.binary + ".bak"), 0666u);
  EXPECT_EQ(s.mode(p.binary + ".orig"), 0600u);
}
#endif

INSTANTIATE_TEST_SUITE_P(Programs, GoingBackTest, testing::ValuesIn(kBoth), ByName());

}  // namespace
