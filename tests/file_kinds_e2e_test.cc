// The files a user has, end to end with the real programs (POSIX): the
// mode of a file replaced is the new file's, all twelve bits; a file its
// owner may not write is not replaced, whoever else may; a device is no
// info file, even through a link; a chain of links is followed as far as
// the system follows one; a path through a file is said to be one; a
// folder listed only in part is not taken for all it holds; and a run
// leaves no descriptor open behind it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "frame/files/os_file.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

// Each test of this suite runs once for each program (named in ctest).
class FileKindTest : public testing::TestWithParam<const Program*> {};

// The new file takes the mode of the file it replaces, setuid, setgid and
// sticky bits included, whatever the umask of the run.
TEST_P(FileKindTest, TheModeOfTheFileReplacedIsKept) {
  const Program& p = *GetParam();
  for (unsigned mode : {07777u, 04755u, 02750u, 01644u, 0600u, 0664u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Scratch s;
    s.write(p.info, p.infoText);
    s.write(p.binary, p.old);
    ASSERT_TRUE(s.setMode(p.binary, mode));
    RunResult r = s.run(p.exe, {p.info}, "", 077);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built);
    EXPECT_EQ(s.mode(p.binary), mode);
  }
}

// Read-only is what its owner may do: the bits of the group and of others
// do not make a file writable, nor does being root. A build, a check and a
// decode over the file of -o alike.
TEST_P(FileKindTest, AFileItsOwnerMayNotWriteIsNotReplaced) {
  const Program& p = *GetParam();
  for (unsigned mode : {0444u, 0464u, 0466u, 0422u, 0400u}) {
    const std::string decoded = p.infoOf("mine");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{p.info}, std::vector<std::string>{"--check", p.info},
          std::vector<std::string>{"--decode", "-o", decoded, p.binary}}) {
      SCOPED_TRACE(args.front() + " " + std::to_string(mode));
      Scratch s;
      s.write(p.info, p.infoText);
      s.write(p.binary, p.old);
      s.write(decoded, "my own text");
      const std::string target = args.front() == "--decode" ? decoded : p.binary;
      ASSERT_TRUE(s.setMode(target, mode));
      RunResult r = s.run(p.exe, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(withoutNotes(r.err).find(std::string(p.name) + ":" + target +
                                         ": error: is read-only, so it is not replaced"),
                std::string::npos)
          << r.err;
      EXPECT_BYTES_EQ(s.read(p.binary), p.old);
      EXPECT_EQ(s.read(decoded), "my own text");
      EXPECT_EQ(s.mode(target), mode);
      EXPECT_EQ(s.entries(), (std::vector<std::string>{decoded, p.info, p.binary}));
    }
  }
}

// /dev/null reads as an empty file: taken for one, it would build an
// empty file, or decode into an empty text.
TEST_P(FileKindTest, ADeviceIsNoFileToReadEvenThroughALink) {
  const Program& p = *GetParam();
  for (const std::string& name : {p.info, p.binary}) {
    SCOPED_TRACE(name);
    Scratch s;
    ASSERT_TRUE(s.symlink("/dev/null", name));
    bool info = name == p.info;
    if (info) s.write(p.binary, p.old);  // quarvel rewrites one that is there
    RunResult r = s.run(p.exe, {name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutNotes(r.err),
              std::string(p.name) + ":" + name + ": error: is not a regular file\n");
    std::vector<std::string> left{name};
    if (info) {
      left.push_back(p.binary);
      EXPECT_BYTES_EQ(s.read(p.binary), p.old);
    }
    EXPECT_EQ(s.entries(), left);
  }
}

// t.scr -> l1 -> l2 -> ... -> real: the system follows 40 links in a path,
// and so does the replace, which puts the new file at the end of them.
TEST(FileKinds, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsOne) {
  const Program& p = kPrograms[0];
  for (int links : {1, 5, 40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    Scratch s;
    s.write(p.info, p.infoText);
    s.write("real", p.old);
    std::string next = "real";
    for (int i = 1; i < links; ++i) {
      std::string link = "l" + std::to_string(i);
      ASSERT_TRUE(s.symlink(next, link));
      next = link;
    }
    ASSERT_TRUE(s.symlink(next, p.binary));
    RunResult r = s.run(p.exe, {p.info});
    if (links <= 40) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_BYTES_EQ(s.read("real"), p.built);
      EXPECT_BYTES_EQ(s.read("real.bak"), p.old);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(withoutNotes(r.err),
                "ostrel:t.scr: error: is a chain of more than 40 symbolic "
                "links\n");
      EXPECT_BYTES_EQ(s.read("real"), p.old);
      EXPECT_FALSE(s.exists("real.bak"));
    }
  }
}

// A file where a folder should be: the create says that it is no folder,
// naming it.
TEST(FileKinds, APathThroughAFileIsSaidToBeOne) {
  const Program& p = kPrograms[0];
  Scratch s;
  s.write(p.binary, p.built);
  s.write("afile", "a file, not a folder");
  RunResult r = s.run(p.exe, {"--decode", "-o", "afile/x.sc_", p.binary});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ostrel:afile/: error: cannot create x.sc_ in this folder: not a directory\n"
            "ostrel: note: nothing was written; the files are as they were\n");
  EXPECT_EQ(s.read("afile"), "a file, not a folder");
}

// The listing of a folder that fails after its first entries (a network
// drive that goes away, a failing disk), made to fail so with strace: the
// files it left out are not silently left out of the run.
TEST(FileKinds, AFolderListedInPartIsNotTakenForAllItHolds) {
  std::string why;
  std::string strace = usableStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  const Program& p = kPrograms[0];
  Scratch s;
  s.makeFolder("d");
  s.write("d/a.sc_", p.infoText);
  s.write("d/b.sc_", p.infoText);
  std::string log = s.path("trace.log");
  auto traced = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = straceOptions();
    args.insert(args.end(), {"-o", log, "-e", "trace=getdents64"});
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {p.exe, "d"});
    SpawnOptions o;
    o.dir = s.path("");
    o.err = s.path("err.log");
    int status = waitFor(spawn(strace, args, o));
    std::ifstream err(s.path("err.log"));
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    return std::make_pair(status, text);
  };
  // Which reads of the folder's entries the run makes: the second read of
  // the folder's first listing is made to fail.
  auto first = traced({});
  ASSERT_EQ(first.first, 0) << first.second;
  std::ifstream in(log);
  int call = 0, cut = 0;
  for (std::string line; std::getline(in, line) && cut == 0;) {
    if (line.find("getdents64(") == std::string::npos) continue;
    ++call;
    if (line.find("<" + s.path("d") + ">") != std::string::npos) cut = call + 1;
  }
  ASSERT_GT(cut, 0) << "the folder was never listed";
  for (const char* built : {"d/a.scr", "d/b.scr"}) std::remove(s.path(built).c_str());
  auto [status, err] = traced({"-e", "inject=getdents64:error=EIO:when=" + std::to_string(cut)});
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("ostrel:d: error: is a folder that cannot be listed ("), std::string::npos)
      << err;
  EXPECT_FALSE(s.exists("d/a.scr"));
  EXPECT_FALSE(s.exists("d/b.scr"));
}

// The descriptors of this process, by number.
std::vector<std::string> openDescriptors() {
  std::vector<std::string> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) fds.push_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

// A descriptor left open would keep a file in use (on Windows, one that
// cannot be replaced or removed) until the process ends.
TEST(FileKinds, ARunLeavesNoDescriptorOpen) {
  if (openDescriptors().empty()) GTEST_SKIP() << "/proc/self/fd cannot be listed";
  struct Case {
    const frame::Tool& tool;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
  };
  const Program& o = kPrograms[0];
  const Program& q = kPrograms[1];
  for (const Case& c : std::vector<Case>{
           {ostrel::tool(), {{o.info, o.infoText}}, {o.info}},
           {ostrel::tool(), {{o.info, o.infoText}, {o.binary, o.old}}, {o.info}},
           {ostrel::tool(), {{o.info, o.infoText}, {o.binary, o.old}}, {"--check", o.info}},
           {ostrel::tool(), {{o.binary, o.built}}, {o.binary}},
           {ostrel::tool(), {{o.binary, o.built}, {o.info, o.infoText}}, {o.binary}},
           {ostrel::tool(), {{o.binary, o.built}, {"x.sc_", "mine"}}, {"-o", "x.sc_", o.binary}},
           {quarvel::tool(), {{q.info, q.infoText}, {q.binary, q.old}}, {q.info}},
           {quarvel::tool(), {{q.info, q.infoText}, {q.binary, "short"}}, {q.info}},
           {quarvel::tool(), {{q.binary, q.built}}, {"--decode", "-o", "-", q.binary}}}) {
    SCOPED_TRACE(c.args.back());
    Scratch s;
    for (const auto& [name, bytes] : c.files) s.write(name, bytes);
    std::vector<std::string> before = openDescriptors();
    runInProcess(c.tool, c.args, s);
    runInProcess(c.tool, c.args, s);  // again, over what the first run made
    EXPECT_EQ(openDescriptors(), before);
  }
}

// The file layer's own part of that: a file moved over another closes the
// other.
TEST(FileKinds, AFileMovedOverAnOpenOneClosesIt) {
  if (openDescriptors().empty()) GTEST_SKIP() << "/proc/self/fd cannot be listed";
  Scratch s;
  s.write("a", "a");
  s.write("b", "b");
  std::vector<std::string> before = openDescriptors();
  {
    frame::File a = frame::File::openForReading(s.path("a"));
    frame::File b = frame::File::openForReading(s.path("b"));
    a = std::move(b);
    EXPECT_EQ(openDescriptors().size(), before.size() + 1);
    char c = 0;
    EXPECT_EQ(a.read(&c, 1), 1u);
    EXPECT_EQ(c, 'b');
  }
  EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, FileKindTest, testing::ValuesIn(kBothPrograms), ProgramName());

}  // namespace
