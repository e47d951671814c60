// Where the new file goes, end to end with the real programs (POSIX): a
// target reached through a chain of links in another folder, and a folder
// that the user may not write, seen by a user who is not root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

bool isLink(const Scratch& s, const std::string& name) {
  struct stat st;
  return ::lstat(s.path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Each test of this suite runs once for each program (named in ctest).
class OutputPathProgramTest : public testing::TestWithParam<const Program*> {};

// t.scr -> b -> ../c -> game/real: three hops, two folders. The file at
// the end is replaced, its backups stand beside it, and each link is left
// a link, holding what it held.
TEST_P(OutputPathProgramTest, AChainOfLinksLeadsToTheFileReplacedAndStaysAChain) {
  const Program& p = *GetParam();
  Scratch s;
  s.makeFolder("work");
  s.makeFolder("game");
  s.write("work/" + p.info, p.infoText);
  s.write("game/real", p.old);
  ASSERT_TRUE(s.symlink("b", "work/" + p.binary));
  ASSERT_TRUE(s.symlink("../c", "work/b"));
  ASSERT_TRUE(s.symlink("game/real", "c"));
  RunResult r = s.run(p.exe, {"work/" + p.info});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(isLink(s, "work/" + p.binary));
  EXPECT_TRUE(isLink(s, "work/b"));
  EXPECT_TRUE(isLink(s, "c"));
  EXPECT_NE(s.read("game/real"), p.old);
  EXPECT_BYTES_EQ(s.read("work/" + p.binary), s.read("game/real"));
  EXPECT_BYTES_EQ(s.read("game/real.bak"), p.old);
  EXPECT_BYTES_EQ(s.read("game/real.orig"), p.old);
  EXPECT_EQ(s.entries("game"), (std::vector<std::string>{"real", "real.bak", "real.orig"}));
  EXPECT_EQ(s.entries("work"), (std::vector<std::string>{"b", p.info, p.binary}));
}

// Runs `exe` in `s` as the user nobody (from root). The program runs from a
// copy in `s`: the build folder may lie where nobody cannot reach it (a
// clone in root's home, mode 0700). Status 126 when the run cannot become
// nobody, 127 when nobody cannot start it even so.
RunResult runAsNobody(const Scratch& s, const std::string& exe,
                      const std::vector<std::string>& args) {
  RunResult result;
  const std::filesystem::path bin = std::filesystem::u8path(s.path(".bin"));
  std::filesystem::create_directories(bin);
  const std::filesystem::path copy = bin / std::filesystem::u8path(exe).filename();
  std::filesystem::copy_file(std::filesystem::u8path(exe), copy,
                             std::filesystem::copy_options::overwrite_existing);
  s.setMode(".bin", 0755);
  s.setMode(".bin/" + copy.filename().u8string(), 0755);
  std::string folder = s.path("");
  folder.pop_back();
  std::string err = folder + ".nobody.err";  // beside the folder: one for each test run at once
  SpawnOptions o;
  o.dir = s.path("");
  o.err = err;
  o.asNobody = true;
  result.status = waitFor(spawn(copy.u8string(), args, o));
  FILE* f = fopen(err.c_str(), "rb");
  if (f) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) result.err.append(buffer, n);
    fclose(f);
  }
  ::unlink(err.c_str());
  return result;
}

// A folder the user may not write: the message names the folder, for the
// run and for --check alike, and nothing is written. The link variant:
// the folder named is the one of the file the link leads to.
TEST_P(OutputPathProgramTest, AFolderThatMayNotBeWrittenIsNamedToAUserWhoIsNotRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
  const Program& p = *GetParam();
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "straight");
    Scratch s;
    ASSERT_TRUE(s.setMode("", 0755));
    s.makeFolder("ro");
    s.makeFolder("work");
    std::string folder = linked ? "work/" : "ro/";
    s.write(folder + p.info, p.infoText);
    s.write("ro/" + p.binary, p.old);
    if (linked) {
      const std::string to = "../ro/" + p.binary;
      ASSERT_TRUE(s.symlink(to, "work/" + p.binary));
    }
    ASSERT_TRUE(s.setMode("ro", 0555));
    ASSERT_TRUE(s.setMode("work", 0777));
    RunResult r = runAsNobody(s, p.exe, {folder + p.info});
    if (r.status == 126) GTEST_SKIP() << "cannot become nobody here";
    if (r.status == 127) GTEST_SKIP() << "nobody cannot start the program here: " << r.err;
    RunResult checked = runAsNobody(s, p.exe, {"--check", folder + p.info});
    EXPECT_EQ(r.status, 1) << r.err;
    std::string shown = linked ? "work/../ro/" : "ro/";
    EXPECT_EQ(withoutNotes(r.err), std::string(p.name) + ":" + shown + ": error: cannot create " +
                                       p.binary + " in this folder: permission denied\n");
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(withoutNotes(checked.err), withoutNotes(r.err));
    const std::vector<std::string> left =
        linked ? std::vector<std::string>{p.binary} : std::vector<std::string>{p.info, p.binary};
    EXPECT_EQ(s.entries("ro"), left);
    EXPECT_BYTES_EQ(s.read("ro/" + p.binary), p.old);
  }
}

// A folder that may be listed but not searched (mode 0644): the folder is
// named as the cause, not the file in it, which cannot even be looked at.
// The file written straight into it, and through a link that leads there.
TEST(OutputPathTest, AFolderThatMayNotBeSearchedIsNamedToAUserWhoIsNotRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
  const Program& p = kPrograms[0];
  struct Case {
    std::vector<std::string> args;
    std::string file;  // in the folder
  };
  for (const Case& c : std::vector<Case>{{{"--decode", "-o", "locked/x.sc_", "t.scr"}, "x.sc_"},
                                         {{p.info}, "t.scr"},
                                         {{"--check", p.info}, "t.scr"}}) {
    SCOPED_TRACE(c.args.front());
    Scratch s;
    ASSERT_TRUE(s.setMode("", 0777));
    s.makeFolder("locked");
    s.write(p.info, p.infoText);
    if (c.file == "x.sc_") {
      s.write("t.scr", kOneEntryScr);
    } else {
      ASSERT_TRUE(s.symlink("locked/t.scr", "t.scr"));
    }
    ASSERT_TRUE(s.setMode("locked", 0644));
    RunResult r = runAsNobody(s, p.exe, c.args);
    if (r.status == 126) GTEST_SKIP() << "cannot become nobody here";
    ASSERT_TRUE(s.setMode("locked", 0755));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutNotes(r.err), "ostrel:locked/: error: cannot create " + c.file +
                                       " in this folder: permission denied\n");
    EXPECT_TRUE(s.entries("locked").empty());
  }
}

// `p`'s info file and output file in `s`, both nobody's, in a folder that
// nobody may write.
void layAsNobodys(const Scratch& s, const Program& p) {
  ASSERT_TRUE(s.setMode("", 0777));
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  for (const std::string& name : {p.info, p.binary}) {
    ASSERT_EQ(::chown(s.path(name).c_str(), 65534, 65534), 0);
  }
}

// Setuid and setgid are taken away by any write from a user who is not
// root: the new file gets them back before it takes its name.
TEST_P(OutputPathProgramTest, TheModeOfTheFileReplacedIsKeptForAUserWhoIsNotRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
  const Program& p = *GetParam();
  for (unsigned mode : {06755u, 04750u, 02775u, 01755u, 0640u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Scratch s;
    layAsNobodys(s, p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(s.setMode(p.binary, mode));
    RunResult r = runAsNobody(s, p.exe, {p.info});
    if (r.status == 126) GTEST_SKIP() << "cannot become nobody here";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(s.read(p.binary), p.old);
    EXPECT_EQ(s.mode(p.binary), mode);
  }
}

// An old file that its owner may write but not read: the build replaces it,
// and says why it cannot tell what it changes, not that the file is no
// file of its kind.
TEST(OutputPathTest, AnOldFileThatCannotBeReadIsSaidToBeSoToAUserWhoIsNotRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
  const Program& p = kPrograms[0];  // quarvel reads the old file for the tail it keeps
  {
    Scratch s;
    layAsNobodys(s, p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(s.setMode(p.binary, 0200));
    RunResult r = runAsNobody(s, p.exe, {p.info});
    if (r.status == 126) GTEST_SKIP() << "cannot become nobody here";
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> notes = notesOf(r.err);
    ASSERT_FALSE(notes.empty()) << r.err;
    EXPECT_EQ(notes.front(),
              "cannot open: permission denied, so what this build changes cannot be told");
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OutputPathProgramTest, testing::ValuesIn(kBothPrograms),
                         ProgramName());

}  // namespace
