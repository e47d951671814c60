// The commit replaces exactly the file that was planned (POSIX): links that
// another user planted, files that are no regular files, a folder swapped
// during the run, a file made or replaced by another program meanwhile, -o
// over a backup or a binary file, a .orig in the way, and the leftovers
// that a failed clean-up or an earlier run leaves, named for what they hold.
//
// Races are made exact through the fault seam: a hook that acts as the
// other program would, at the step of the run where the race would hit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/files/fault_injection.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"

namespace {

using frame::FileOperation;

const std::string kChanged =
    "error: was changed by another program during this run, so it is not replaced: try again";

class CommitTest : public testing::Test {
 protected:
  void TearDown() override { frame::setFaultHook(nullptr); }
};

// Runs `p` in process on its info file in `s` (in `folder`), with `act`
// done once, as another program would, at the first `op` of the run.
// With `on`, only an `op` on a path that holds it counts.
RunResult runRacing(const Program& p, const Scratch& s, FileOperation op,
                    const std::function<void()>& act, const std::string& folder = "",
                    const std::string& on = "") {
  bool done = false;
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    if (o == op && !done && path.find(on) != std::string::npos) {
      done = true;
      act();
    }
    return 0;
  });
  RunResult r = runInProcess(p.tool(), {folder + p.info}, s);
  frame::setFaultHook(nullptr);
  EXPECT_TRUE(done) << "the race never came";
  return r;
}

bool isLink(const Scratch& s, const std::string& name) {
  return std::filesystem::is_symlink(std::filesystem::u8path(s.path(name)));
}

bool anyTemporary(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (e.rfind(".oq-", 0) == 0) return true;
  }
  return false;
}

// A link that another user planted in a folder both may write is not
// followed: not for the file a build replaces, nor for the file of -o. The
// file outside keeps its bytes, and nothing is made beside it. Only root
// can give a link to another user, so the test needs root.
TEST_F(CommitTest, ALinkOfAnotherUserIsRefusedNamingItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  struct Case {
    const Program* p;
    std::vector<std::string> args;  // the link is args' target `planted`
    std::string planted;
  };
  const std::vector<Case> cases = {
      {&kOstrel, {"public/t.sc_"}, "public/t.scr"},
      {&kQuarvel, {"public/t.ca_"}, "public/t.cam"},
      {&kOstrel, {"-o", "public/notes.sc_", "public/t.scr"}, "public/notes.sc_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    for (bool check : {false, true}) {
      if (check && c.args[0] == "-o") continue;  // a check takes no -o
      Scratch s;
      s.makeFolder("public");
      s.makeFolder("private");
      ASSERT_TRUE(s.setMode("public", 01777));
      s.write("public/" + c.p->info, c.p->infoText);
      s.write("public/t.scr", kOneEntryScr);
      s.write("private/secret", "root's own");
      ASSERT_TRUE(s.setMode("private/secret", 0600));
      if (c.planted != "public/t.scr") s.write("public/t.cam", c.p->old);
      ::unlink(s.path(c.planted).c_str());
      ASSERT_TRUE(s.symlink("../private/secret", c.planted));
      ASSERT_EQ(::lchown(s.path(c.planted).c_str(), 65534, 65534), 0);
      std::vector<std::string> args = c.args;
      if (check) args.insert(args.begin(), "--check");
      RunResult r = s.run(c.p->exe, args);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(c.planted + ": error: is a symbolic link of user "), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("(65534), not of you or root: it is not followed, and nothing is "
                           "replaced"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(s.read("private/secret"), "root's own");
      EXPECT_EQ(s.entries("private"), std::vector<std::string>{"secret"});
      EXPECT_EQ(s.mode("private/secret"), 0600u);
      EXPECT_TRUE(isLink(s, c.planted));
    }
  }
}

// Each test of this suite runs once for each program (named in ctest).
class CommitProgramTest : public CommitTest, public testing::WithParamInterface<const Program*> {};

// The file a link leads to must be a regular file: a pipe or a device is
// never replaced by one.
TEST_P(CommitProgramTest, ALinkToAPipeOrADeviceIsRefused) {
  const Program* p = GetParam();
  for (const char* to : {"fifo", "/dev/null"}) {
    SCOPED_TRACE(std::string("to ") + to);
    Scratch s;
    s.write(p->info, p->infoText);
    ASSERT_EQ(::mkfifo(s.path("fifo").c_str(), 0644), 0);
    ASSERT_TRUE(s.symlink(to, p->binary));
    RunResult r = s.run(p->exe, {p->info});
    EXPECT_EQ(r.status, 1) << r.err;
    if (p == &kOstrel) {
      EXPECT_NE(
          r.err.find(p->binary + ": error: is not a regular file (a device, a pipe or a socket?): "
                                 "it is not replaced"),
          std::string::npos)
          << r.err;
    }
    struct stat st;
    ASSERT_EQ(::stat(s.path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(isLink(s, p->binary));
    EXPECT_FALSE(anyTemporary(s.entries()));
  }
}

// A folder of the path swapped for a link to another folder: before the
// commit holds its folder, the run sees that the folder is not the one it
// planned for and writes nothing; once it holds it, every step stays in the
// folder it holds. The other folder never gets a file.
TEST_P(CommitProgramTest, AFolderSwappedDuringTheRunIsNeverWrittenInto) {
  const Program* p = GetParam();
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "once held" : "before it is held");
    Scratch s;
    s.makeFolder("d");
    s.makeFolder("other");
    s.write("d/" + p->info, p->infoText);
    s.write("d/" + p->binary, p->old);
    if (p == &kQuarvel) s.write("other/" + p->binary, p->old);  // what a swap would offer
    auto swap = [&] {
      ASSERT_EQ(::rename(s.path("d").c_str(), s.path("d.old").c_str()), 0);
      ASSERT_TRUE(s.symlink("other", "d"));
    };
    // Before: as the info file is read, after the plan.
    RunResult r = held ? runRacing(*p, s, FileOperation::kHoldFolder, swap, "d/")
                       : runRacing(*p, s, FileOperation::kRead, swap, "d/", p->info);
    if (p == &kQuarvel) {
      EXPECT_EQ(s.entries("other"), std::vector<std::string>{p->binary});
      EXPECT_EQ(s.read("other/" + p->binary), p->old);
    } else {
      EXPECT_EQ(s.entries("other"), std::vector<std::string>{});
    }
    if (held) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(s.read("d.old/" + p->binary), p->built);
      EXPECT_EQ(s.read("d.old/" + p->binary + ".bak"), p->old);
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(kChanged), std::string::npos) << r.err;
      EXPECT_EQ(s.read("d.old/" + p->binary), p->old);
      EXPECT_EQ(s.entries("d.old"), (std::vector<std::string>{p->info, p->binary}));
    }
  }
}

// A new file, and its folder swapped before the commit holds it: the file
// is not made in the other folder, where no file was planned either.
TEST_F(CommitTest, ANewFileIsNotMadeInAFolderSwappedForAnother) {
  Scratch s;
  s.makeFolder("d");
  s.makeFolder("other");
  s.write("d/t.sc_", kOneEntry);
  RunResult r = runRacing(
      kOstrel, s, FileOperation::kRead,
      [&] {
        ASSERT_EQ(::rename(s.path("d").c_str(), s.path("d.old").c_str()), 0);
        ASSERT_TRUE(s.symlink("other", "d"));
      },
      "d/", "t.sc_");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(kChanged), std::string::npos) << r.err;
  EXPECT_EQ(s.entries("other"), std::vector<std::string>{});
  EXPECT_EQ(s.entries("d.old"), std::vector<std::string>{"t.sc_"});
}

// Another program replaces the file during the run, or moves it away (as
// another run on the same track does): the run replaces nothing, makes no
// backup of the wrong file, says why, and gives no advice to turn the
// backups off.
TEST_P(CommitProgramTest, AFileReplacedOrMovedDuringTheRunIsNotReplaced) {
  const Program* p = GetParam();
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "replaced");
    Scratch s;
    s.write(p->info, p->infoText);
    s.write(p->binary, p->old);
    s.write(p->binary + ".bak", "previous");
    auto other = [&] {
      if (moved) {
        ASSERT_EQ(::rename(s.path(p->binary).c_str(), s.path("elsewhere").c_str()), 0);
      } else {
        s.write("by another program", "theirs");
        ASSERT_EQ(::rename(s.path("by another program").c_str(), s.path(p->binary).c_str()), 0);
      }
    };
    RunResult r = runRacing(*p, s, FileOperation::kSync, other);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kChanged), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--no-backup"), std::string::npos) << r.err;
    EXPECT_EQ(s.read(p->binary + ".bak"), "previous");
    EXPECT_FALSE(s.exists(p->binary + ".orig"));
    if (moved) {
      EXPECT_FALSE(s.exists(p->binary));
    } else {
      EXPECT_EQ(s.read(p->binary), "theirs");
    }
    EXPECT_FALSE(anyTemporary(s.entries()));
  }
}

// A file its owner makes read-only (0464: the group may still write it)
// after the plan looked at it is refused all the same when it is to be
// replaced: it keeps its bytes and its mode, and no backup is made.
TEST_P(CommitProgramTest, AFileMadeReadOnlyDuringTheRunIsNotReplaced) {
  const Program* p = GetParam();
  Scratch s;
  s.write(p->info, p->infoText);
  s.write(p->binary, p->old);
  auto readOnly = [&] { ASSERT_TRUE(s.setMode(p->binary, 0464)); };
  RunResult r = runRacing(*p, s, FileOperation::kHoldFolder, readOnly);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error: is read-only, so it is not replaced"), std::string::npos) << r.err;
  EXPECT_EQ(s.read(p->binary), p->old);
  struct stat st {};
  ASSERT_EQ(::stat(s.path(p->binary).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0464u);
  EXPECT_FALSE(s.exists(p->binary + ".bak"));
  EXPECT_FALSE(s.exists(p->binary + ".orig"));
  EXPECT_FALSE(anyTemporary(s.entries()));
}

// The file replaced by another program after the backups were made, just
// before the new file gets its name: the last look before the move finds
// that the name holds another file, and the backups made are taken back.
TEST_P(CommitProgramTest, AFileReplacedAfterItsBackupsWereMadeIsNotReplaced) {
  const Program* p = GetParam();
  Scratch s;
  s.write(p->info, p->infoText);
  s.write(p->binary, p->old);
  s.write(p->binary + ".bak", "previous");
  RunResult r = runRacing(
      *p, s, FileOperation::kClose,
      [&] {
        s.write("by another program", "theirs");
        ASSERT_EQ(::rename(s.path("by another program").c_str(), s.path(p->binary).c_str()), 0);
      },
      "", ".oq-new-");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kChanged), std::string::npos) << r.err;
  EXPECT_EQ(s.read(p->binary), "theirs");
  EXPECT_EQ(s.read(p->binary + ".bak"), "previous");
  EXPECT_FALSE(s.exists(p->binary + ".orig"));
  EXPECT_FALSE(anyTemporary(s.entries()));
}

// A file system without modes (FAT on a memory stick, some FUSE and
// network mounts) says so when the new file is given the old one's mode:
// the replace goes on without them. Any other failure still stops it.
TEST_F(CommitTest, AFileSystemWithoutModesReplacesAllTheSame) {
  for (int error : {ENOSYS, ENOTSUP, EOPNOTSUPP, EPERM, EIO}) {
    SCOPED_TRACE(frame::systemReason(error));
    Scratch s;
    s.write("t.sc_", kOneEntry);
    s.write("t.scr", le32({1, 0}));
    frame::setFaultHook([&](FileOperation o, const std::string&) {
      return o == FileOperation::kSetMode ? error : 0;
    });
    RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
    frame::setFaultHook(nullptr);
    if (error == EIO) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(s.read("t.scr"), le32({1, 0}));
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
      EXPECT_EQ(s.read("t.scr.bak"), le32({1, 0}));
    }
  }
}

// Where the file system has no hard links, each backup is a copy: it gets
// the mode of the file it copies (the old file, or the .bak held), never
// the mode of a file just made.
TEST_F(CommitTest, BackupsCopiedWithoutHardLinksKeepTheOldFilesMode) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", le32({1, 0}));
  ASSERT_TRUE(s.setMode("t.scr", 0640));
  frame::setFaultHook(
      [](FileOperation o, const std::string&) { return o == FileOperation::kLink ? EPERM : 0; });
  RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.mode("t.scr"), 0640u);
  EXPECT_EQ(s.mode("t.scr.bak"), 0640u);
  EXPECT_EQ(s.mode("t.scr.orig"), 0640u);

  // The .bak from before, held as a copy and put back when the replace
  // fails, keeps its own mode, not the old file's.
  Scratch failed;
  failed.write("t.sc_", kOneEntry);
  failed.write("t.scr", le32({1, 0}));
  failed.write("t.scr.bak", "previous");
  ASSERT_TRUE(failed.setMode("t.scr", 0640));
  ASSERT_TRUE(failed.setMode("t.scr.bak", 0604));
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    if (o == FileOperation::kLink) return EPERM;
    return o == FileOperation::kReplace && path == failed.path("t.scr") ? EIO : 0;
  });
  r = runInProcess(ostrel::tool(), {"t.sc_"}, failed);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(failed.read("t.scr.bak"), "previous");
  EXPECT_EQ(failed.mode("t.scr.bak"), 0604u);
  EXPECT_EQ(failed.entries(), (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak"}));
}

// A .orig that another program makes while the backups are put in place is
// left as it is: it is the first one, and the build goes on without one of
// its own.
TEST_F(CommitTest, AnOrigMadeMeanwhileIsLeftAsItIs) {
  Scratch s;
  s.write(kOstrel.info, kOstrel.infoText);
  s.write(kOstrel.binary, kOstrel.old);
  RunResult r = runRacing(
      kOstrel, s, FileOperation::kReplace, [&] { s.write("t.scr.orig", "theirs"); }, "",
      "t.scr.orig");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.scr"), kOstrel.built);
  EXPECT_EQ(s.read("t.scr.bak"), kOstrel.old);
  EXPECT_EQ(s.read("t.scr.orig"), "theirs");
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak", "t.scr.orig"}));
}

// The name a backup copy is to get, taken by another file meanwhile (no
// hard links here, so the copy is made without a name first): that file is
// never taken for the backup, and the old file is not replaced without one.
TEST_F(CommitTest, ABackupsNameTakenMeanwhileIsNotTakenForTheBackup) {
  Scratch s;
  s.write(kOstrel.info, kOstrel.infoText);
  s.write(kOstrel.binary, kOstrel.old);
  std::string name;  // the backup's name, as the link that is refused tells it
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    if (o == FileOperation::kLink) {
      if (name.empty()) name = path;
      return EPERM;
    }
    if (o == FileOperation::kCreate && !name.empty() && !std::filesystem::exists(name)) {
      std::ofstream(name, std::ios::binary) << "theirs";
    }
    return 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(s.read(name.substr(name.rfind('/') + 1)), "theirs");
  if (r.status == 0) {  // a file system without unnamed files: the copy was named at once
    EXPECT_EQ(s.read("t.scr"), kOstrel.built);
    EXPECT_EQ(s.read("t.scr.bak"), kOstrel.old);
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.scr: error: cannot keep the old file as t.scr.bak"), std::string::npos)
        << r.err;
    EXPECT_EQ(s.read("t.scr"), kOstrel.old);
    EXPECT_FALSE(s.exists("t.scr.bak"));
  }
}

// Two failures in one commit: the replace fails, and so does putting the
// .bak from before back. The .bak from before is then kept under its held
// name, never removed: it is the only copy.
TEST_F(CommitTest, TheBakFromBeforeIsNeverLostWhenItCannotBePutBack) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", le32({1, 0}));
  s.write("t.scr.bak", "previous");
  int bakMoves = 0;
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    if (o != FileOperation::kReplace) return 0;
    if (path == s.path("t.scr")) return EIO;
    // The first move to .bak places the new backup; the second puts the
    // one from before back.
    return path == s.path("t.scr.bak") && ++bakMoves == 2 ? EIO : 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.read("t.scr"), le32({1, 0}));
  EXPECT_EQ(bakMoves, 2);
  std::string kept;
  for (const std::string& e : s.entries()) {
    if (s.read(e) == "previous") kept = e;
  }
  ASSERT_EQ(kept.rfind(".oq-held-", 0), 0u) << "the .bak from before is in no file";
  EXPECT_NE(r.err.find("t.scr: warning: cannot put " + s.path(kept) + " back as t.scr.bak (" +
                       frame::systemReason(EIO) +
                       "), which holds the t.scr.bak before the last "
                       "build, its only copy"),
            std::string::npos)
      << r.err;
}

// -o names a file that did not exist when the run began, and another
// program (a build of that very name) makes it meanwhile: it is left as it
// is, and the text goes nowhere.
TEST_F(CommitTest, AFileMadeUnderTheNameOfDashODuringTheRunIsLeftAlone) {
  Scratch s;
  s.write("t.cam", kQuarvel.built);
  bool done = false;
  frame::setFaultHook([&](FileOperation o, const std::string&) {
    if (o == FileOperation::kSync && !done) {
      done = true;
      s.write("t.ca_", kQuarvel.infoText);  // another decode, writing t.ca_ meanwhile
    }
    return 0;
  });
  RunResult r = runInProcess(quarvel::tool(), {"-o", "t.ca_", "t.cam"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(done);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("t.ca_: error: exists already: another program made it during this run, "
                       "so it is left as it was"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(s.read("t.ca_"), kQuarvel.infoText);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
}

// -o replaces an existing file only if it is text: a binary file of either
// program, a backup of one, and a file with NUL bytes are refused, saying
// what they are; a text file is replaced, and kept.
TEST_F(CommitTest, DashOReplacesTextOnly) {
  struct Case {
    const char* output;
    std::string bytes;
    std::string refusal;  // "" for a replace
  };
  const std::vector<Case> cases = {
      {"t.scr.orig", kOneEntryScr, "is an SCR file kept as a backup"},
      {"T.SCR.BAK", kOneEntryScr, "is an SCR file kept as a backup"},
      {"x.cam.orig", kQuarvel.built, "is a CAM file kept as a backup"},
      {"notes.txt", std::string("ab\0cd", 5), "holds binary data (NUL bytes), not text"},
      {"notes.txt", "my own notes\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Scratch s;
    s.write("t.scr", kOneEntryScr);
    s.write(c.output, c.bytes);
    RunResult r = s.run(kOstrel.exe, {"-o", c.output, "t.scr"});
    if (c.refusal.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(s.read(std::string(c.output) + ".bak"), c.bytes);
      EXPECT_NE(s.read(c.output), c.bytes);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string(c.output) + ": error: " + c.refusal +
                           ", which the text would replace: name an info file (.sc_) after -o"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(s.read(c.output), c.bytes);
      EXPECT_EQ(s.entries().size(), 2u);
    }
  }
}

// A .orig in the way (a folder) stops the run and its check, as a .bak in
// the way does: otherwise the game's own file would be kept nowhere after
// the next build.
TEST_P(CommitProgramTest, AnOrigInTheWayStopsTheRun) {
  const Program* p = GetParam();
  for (bool check : {false, true}) {
    SCOPED_TRACE(check ? "--check" : "a run");
    Scratch s;
    s.write(p->info, p->infoText);
    s.write(p->binary, p->old);
    s.makeFolder(p->binary + ".orig");
    std::vector<std::string> args = {p->info};
    if (check) args.insert(args.begin(), "--check");
    RunResult r = s.run(p->exe, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(p->binary + ": error: cannot keep the old file as " + p->binary +
                         ".orig, which is a folder, so it is not replaced; --no-backup "
                         "replaces it without keeping it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(s.read(p->binary), p->old);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{p->info, p->binary, p->binary + ".orig"}));
  }
}

// A clean-up that fails after the replace: the file is written (status 0),
// and a warning names the file left and what it holds. The next run names
// it again, as a leftover of its file, and so does a check.
TEST_F(CommitTest, AFailedCleanUpIsAWarningAndTheNextRunNamesTheLeftover) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", le32({1, 0}));
  s.write("t.scr.bak", "previous");
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    return o == FileOperation::kRemove && path.find(".oq-held-") != std::string::npos ? EIO : 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
  std::string left;
  for (const std::string& e : s.entries()) {
    if (e.rfind(".oq-held-", 0) == 0) left = e;
  }
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.size(), std::string(".oq-held-12345678.t.scr.tmp").size());
  EXPECT_EQ(s.read(left), "previous");
  const std::string holds =
      "holds the t.scr.bak before the last build, its only copy: rename it to t.scr.bak to keep "
      "it, or delete it";
  EXPECT_NE(r.err.find("t.scr: warning: cannot remove " + s.path(left) + " (" +
                       frame::systemReason(EIO) + "), which " + holds),
            std::string::npos)
      << r.err;
  const std::string earlier = "t.scr: warning: an earlier run left " + left + ", which " + holds;
  for (const char* mode : {"--check", ""}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {"t.sc_"};
    if (*mode) args.insert(args.begin(), mode);
    RunResult next = s.run(kOstrel.exe, args);
    EXPECT_NE(next.err.find(earlier), std::string::npos) << next.err;
  }
  EXPECT_EQ(s.read(left), "previous");  // it is the user's to keep or delete
}

// A .bak that is the old file itself (a hard link of it) stays under the
// backup's temporary name when it is placed, the rename of one file onto
// itself doing nothing; a removal of that name that fails is a warning
// naming it, with what it holds, and the build is done.
TEST_F(CommitTest, ABackupTemporaryThatCannotBeRemovedIsAWarning) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", le32({1, 0}));
  ASSERT_TRUE(s.hardLink("t.scr", "t.scr.bak"));
  frame::setFaultHook([&](FileOperation o, const std::string& path) {
    return o == FileOperation::kRemove && path.find(".oq-bak-") != std::string::npos ? EIO : 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
  EXPECT_EQ(s.read("t.scr.bak"), le32({1, 0}));
  std::string left;
  for (const std::string& e : s.entries()) {
    if (e.rfind(".oq-bak-", 0) == 0) left = e;
  }
  ASSERT_FALSE(left.empty()) << r.err;
  EXPECT_NE(
      r.err.find("t.scr: warning: cannot remove " + s.path(left) + " (" + frame::systemReason(EIO) +
                 "), which holds a copy of t.scr made as its backup; it may be deleted"),
      std::string::npos)
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommitProgramTest, testing::ValuesIn(kBothPrograms),
                         ProgramName());

}  // namespace
