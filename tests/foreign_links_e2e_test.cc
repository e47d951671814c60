// Links of another user on the way to what a run reads or where it writes
// (POSIX): in a folder that others may write, a user plants a link to a
// file or a folder that only the runner may reach. A run follows a link of
// its own user or of root only, so none of these is followed: the run is
// refused naming the link's owner, nothing of the other file is read into
// a file written, and nothing is written where the link leads.
//
// Only root can give a link to another user (lchown), so the tests need
// root; the scratch folder is root's own, and the other user never runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/files/fault_injection.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

constexpr unsigned kNobody = 65534;

const std::string kOwner =
    "of user 'nobody' (65534), not of you or root: it is not followed, "
    "and nothing is replaced";

const Program kBoth[] = {kOstrel, kQuarvel};

class ForeignLinkTest : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  }
};

// `name` in `s`, a symbolic link to `to` that belongs to nobody.
void plantLink(const Scratch& s, const std::string& to, const std::string& name) {
  ASSERT_EQ(::symlink(to.c_str(), s.path(name).c_str()), 0);
  ASSERT_EQ(::lchown(s.path(name).c_str(), kNobody, kNobody), 0);
}

// A folder that anyone may write ("public", as /tmp is) beside one that
// only root may reach ("private"), holding `files`, each only root's to
// read.
void layOut(const Scratch& s, const std::vector<std::pair<std::string, std::string>>& files) {
  s.makeFolder("public");
  s.makeFolder("private");
  ASSERT_EQ(::chmod(s.path("public").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(s.path("private").c_str(), 0700), 0);
  for (const auto& [name, bytes] : files) {
    s.write("private/" + name, bytes);
    ASSERT_EQ(::chmod(s.path("private/" + name).c_str(), 0600), 0);
  }
}

// Going back from a backup that is nobody's link to a file of root's: the
// file it leads to is even a file of the program's kind, so only the link
// stops it. Refused in a run and in a check, the track's file as it was.
TEST_P(ForeignLinkTest, ABackupThatIsALinkOfAnotherUserIsNotPutBack) {
  const Program& p = GetParam();
  for (const char* suffix : {".bak", ".orig"}) {
    for (bool check : {false, true}) {
      SCOPED_TRACE(std::string(suffix) + (check ? " checked" : ""));
      Scratch s;
      layOut(s, {{"secret", p.old}});
      s.write("public/" + p.binary, p.built);
      const std::string backup = "public/" + p.binary + suffix;
      plantLink(s, "../private/secret", backup);
      std::vector<std::string> args = {backup};
      if (check) args.insert(args.begin(), "--check");
      RunResult r = s.run(p.exe, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(backup + ": error: is a symbolic link " + kOwner), std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("back to"), std::string::npos) << r.out;
      EXPECT_BYTES_EQ(s.read("public/" + p.binary), p.built);
      EXPECT_EQ(s.entries("public"), (std::vector<std::string>{p.binary, p.binary + suffix}));
      EXPECT_BYTES_EQ(s.read("private/secret"), p.old);
    }
  }
}

// An info file that is nobody's link to a file of root's: not built from,
// not checked, not watched. The binary file stays as it was.
TEST_P(ForeignLinkTest, AnInfoFileThroughALinkOfAnotherUserIsNotRead) {
  const Program& p = GetParam();
  const std::vector<std::vector<std::string>> runs = {
      {"public/" + p.info}, {"--check", "public/" + p.info}, {"--watch", "public/" + p.info}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    Scratch s;
    layOut(s, {{p.info, p.infoText}});
    s.write("public/" + p.binary, p.old);
    plantLink(s, "../private/" + p.info, "public/" + p.info);
    RunResult r = s.run(p.exe, args, "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("public/" + p.info + ": error: is a symbolic link " + kOwner),
              std::string::npos)
        << r.err;
    EXPECT_BYTES_EQ(s.read("public/" + p.binary), p.old);
    EXPECT_EQ(s.entries("public"), (std::vector<std::string>{p.info, p.binary}));
  }
}

// A folder on the way that is nobody's link to a folder of root's: the
// files in it are neither read nor replaced, and no backup is made there,
// whether the link is named or met further on (a link to a link).
TEST_P(ForeignLinkTest, AFolderLinkOfAnotherUserIsNotFollowed) {
  const Program& p = GetParam();
  for (bool chained : {false, true}) {
    for (bool check : {false, true}) {
      SCOPED_TRACE(std::string(chained ? "behind a link of root's" : "named") +
                   (check ? " checked" : ""));
      Scratch s;
      layOut(s, {{p.info, p.infoText}, {p.binary, p.old}});
      plantLink(s, "../private", "public/sub");
      std::string named = "public/sub/" + p.info, link = "public/sub";
      if (chained) {
        // root's own link, which is followed, to nobody's, which is not.
        ASSERT_EQ(::symlink("public/sub", s.path("mine").c_str()), 0);
        named = "mine/" + p.info;
        link = "public/sub";
      }
      std::vector<std::string> args = {named};
      if (check) args.insert(args.begin(), "--check");
      RunResult r = s.run(p.exe, args);
      EXPECT_EQ(r.status, 1);
      // Refused at the first file read: quarvel opens the CAM file first.
      std::string first = named.substr(0, named.rfind('/') + 1) +
                          (p.name == std::string("quarvel") ? p.binary : p.info);
      EXPECT_NE(r.err.find(first + ": error: leads through the symbolic link '" + link +
                           "', which is one " + kOwner),
                std::string::npos)
          << r.err;
      EXPECT_BYTES_EQ(s.read("private/" + p.binary), p.old);
      EXPECT_EQ(s.entries("private"), (std::vector<std::string>{p.info, p.binary}));
    }
  }
}

// The file of -o in a folder that is nobody's link to a folder of root's:
// nothing is made there, new file or not.
TEST_P(ForeignLinkTest, AFileWrittenBeyondAFolderLinkOfAnotherUserIsNotMade) {
  const Program& p = GetParam();
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "replacing a file" : "a new file");
    Scratch s;
    layOut(s, {});
    if (exists) {
      s.write("private/notes" + p.infoExtension(), "root's notes\n");
      ASSERT_EQ(::chmod(s.path("private/notes" + p.infoExtension()).c_str(), 0600), 0);
    }
    s.write("public/" + p.binary, p.old);
    plantLink(s, "../private", "public/sub");
    const std::string output = "public/sub/notes" + p.infoExtension();
    RunResult r = s.run(p.exe, {"-o", output, "public/" + p.binary});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find(": error: leads through the symbolic link 'public/sub', which is one " + kOwner),
        std::string::npos)
        << r.err;
    std::vector<std::string> there;
    if (exists) there.push_back("notes" + p.infoExtension());
    EXPECT_EQ(s.entries("private"), there);
    if (exists) {
      EXPECT_EQ(s.read("private/notes" + p.infoExtension()), "root's notes\n");
    }
  }
}

// A link put in the place of the info file after its way was looked at
// and before it is opened (another user racing the run) is caught: the file
// opened is not the one the way led to, and the way, looked at again, holds
// the link.
TEST_P(ForeignLinkTest, ALinkPutInPlaceJustBeforeTheOpenIsCaught) {
  const Program& p = GetParam();
  Scratch s;
  layOut(s, {{p.info, p.infoText}});
  const std::string info = "public/" + p.info;
  s.write(info, p.infoText);
  s.write("public/" + p.binary, p.old);
  bool swapped = false;
  frame::setFaultHook([&](frame::FileOperation op, const std::string& path) {
    // The last look of the way to the info file, just before its open.
    if (op == frame::FileOperation::kLookUp && !swapped && path.size() >= info.size() &&
        path.compare(path.size() - info.size(), info.size(), info) == 0) {
      swapped = true;
      ::unlink(s.path(info).c_str());
      plantLink(s, "../private/" + p.info, info);
    }
    return 0;
  });
  RunResult r = runInProcess(p.tool(), {info}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(info + ": error: is a symbolic link " + kOwner), std::string::npos) << r.err;
  EXPECT_BYTES_EQ(s.read("public/" + p.binary), p.old);
  EXPECT_EQ(s.entries("public"), (std::vector<std::string>{p.info, p.binary}));
}

// A link of root's, or of the runner's own, on the way is followed as
// before: the refusal is of other users' links only.
TEST_P(ForeignLinkTest, ALinkOfRootIsFollowed) {
  const Program& p = GetParam();
  Scratch s;
  layOut(s, {{p.info, p.infoText}, {p.binary, p.old}});
  ASSERT_EQ(::symlink("../private", s.path("public/sub").c_str()), 0);
  RunResult r = s.run(p.exe, {"public/sub/" + p.info});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read("private/" + p.binary), p.built);
}

INSTANTIATE_TEST_SUITE_P(Programs, ForeignLinkTest, testing::ValuesIn(kBoth), ByName());

}  // namespace
