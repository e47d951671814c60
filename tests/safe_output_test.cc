// The safe output file on its own (a new name is only ever taken if free),
// and under a run of ostrel through the fault seam: each step on the target
// that fails is told and leaves every file as it was, a hard link for a
// backup that cannot be made falls back to a copy only where links cannot
// be, and a create that the folder refuses names the folder.
#include "frame/commit/safe_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "frame/base/diagnostic.h"
#include "frame/files/fault_injection.h"
#include "frame/files/file_identity.h"
#include "frame/files/os_file.h"
#include "ostrel/ostrel_tool.h"
#include "tests/e2e_support.h"

namespace {

TEST(SafeOutputTest, ACommitToANewNameNeverReplacesAFileThatAppearedMeanwhile) {
  Scratch s;
  try {
    frame::SafeOutputFile out(s.path("t.sc_"));
    out.write("decoded text");
    s.write("t.sc_", "written by hand while we decoded");
    out.commitNew();
    ADD_FAILURE() << "committed over an existing file";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, s.path("t.sc_"));
    EXPECT_EQ(f.where().message,
              "exists already: another program made it during this run, so it is left as it was");
  }
  EXPECT_EQ(s.read("t.sc_"), "written by hand while we decoded");
  EXPECT_EQ(s.entries(), std::vector<std::string>{"t.sc_"});  // no temporary left
}

// A .bak that is a folder is refused as the file is made, before a byte
// is written, and nothing is made beside the target.
TEST(SafeOutputTest, ABackupInTheWayIsRefusedBeforeAnythingIsWritten) {
  Scratch s;
  s.write("t.scr", "old");
  s.makeFolder("t.scr.bak");
  try {
    frame::SafeOutputFile out(s.path("t.scr"), {s.path("t.scr.bak"), s.path("t.scr.orig")});
    ADD_FAILURE() << "made with a folder in the way of its backup";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, s.path("t.scr"));
    EXPECT_EQ(f.where().message,
              "cannot keep the old file as t.scr.bak, which is a folder, so it is not replaced; "
              "--no-backup replaces it without keeping it");
  }
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.scr", "t.scr.bak"}));
  EXPECT_EQ(s.read("t.scr"), "old");
}

TEST(SafeOutputTest, ACommitToANewNameTakesAFreeName) {
  Scratch s;
  {
    frame::SafeOutputFile out(s.path("t.sc_"));
    out.write("decoded text");
    out.commitNew();
  }
  EXPECT_EQ(s.read("t.sc_"), "decoded text");
  EXPECT_EQ(s.entries(), std::vector<std::string>{"t.sc_"});
}

}  // namespace

namespace {

using frame::FileOperation;

class SafeOutputRunTest : public testing::Test {
 protected:
  void TearDown() override { frame::setFaultHook(nullptr); }
};

bool isLink(const Scratch& s, const std::string& name) {
  return std::filesystem::is_symlink(std::filesystem::u8path(s.path(name)));
}

// The target reached through a link, with an old file and a .bak: every
// step on it, failed, stops the run with a message that names the target
// (never the temporary), and nothing changes.
TEST_F(SafeOutputRunTest, EachFailedStepOnTheTargetIsToldAndChangesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links are POSIX here";
#endif
  struct Case {
    FileOperation op;
    int error;
    std::string message;    // behind "ostrel:t.scr: error: "
    std::string only = "";  // the file it fails on, if not every one
  };
  const std::vector<Case> cases = {
      {FileOperation::kLookUp, EIO, "cannot look at it: " + frame::systemReason(EIO)},
      {FileOperation::kFollow, EIO, "cannot read the symbolic link: " + frame::systemReason(EIO)},
      {FileOperation::kSetMode, EIO, "cannot set the mode: " + frame::systemReason(EIO)},
      {FileOperation::kName, ENOSPC, "cannot create: " + frame::systemReason(ENOSPC)},
      {FileOperation::kSync, EIO, "cannot flush to disk: " + frame::systemReason(EIO)},
      {FileOperation::kReplace, EBUSY, "cannot replace: " + frame::systemReason(EBUSY), "real.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(frame::operationName(c.op));
    Scratch s;
    s.write("t.sc_", kOneEntry);
    s.write("real.scr", "old");
    s.write("real.scr.bak", "previous");
    std::filesystem::create_symlink("real.scr", std::filesystem::u8path(s.path("t.scr")));
    frame::setFaultHook([&](FileOperation op, const std::string& path) {
      return op == c.op && (c.only.empty() || path == s.path(c.only)) ? c.error : 0;
    });
    RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
    frame::setFaultHook(nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutNotes(r.err), "ostrel:" + s.path("t.scr") + ": error: " + c.message + "\n");
    EXPECT_EQ(notesOf(r.err).back(), "nothing was written; the files are as they were");
    EXPECT_EQ(s.entries(),
              (std::vector<std::string>{"real.scr", "real.scr.bak", "t.sc_", "t.scr"}));
    EXPECT_EQ(s.read("real.scr"), "old");
    EXPECT_EQ(s.read("real.scr.bak"), "previous");
    EXPECT_TRUE(isLink(s, "t.scr"));
  }
}

// A backup is a hard link where it can be. Where the file system says it
// cannot link (no links at all, too many, another device, not allowed),
// the backups are copies; a link refused for any other reason would refuse
// a copy as well, and stops the run; a name taken is drawn again.
TEST_F(SafeOutputRunTest, ABackupLinkThatFailsIsACopyOnlyWhereLinksCannotBe) {
  struct Case {
    int error;
    bool copied;  // else the run fails, saying why
  };
  for (const Case& c :
       {Case{ENOTSUP, true}, Case{EPERM, true}, Case{EMLINK, true}, Case{EXDEV, true},
        Case{EIO, false}, Case{ENOSPC, false}, Case{EACCES, false}, Case{EEXIST, false}}) {
    SCOPED_TRACE(frame::systemReason(c.error));
    Scratch s;
    s.write("t.sc_", kOneEntry);
    s.write("t.scr", "old");
    int links = 0;
    frame::setFaultHook([&](FileOperation op, const std::string&) {
      if (op != FileOperation::kLink) return 0;
      // A name taken fails once; the name drawn next is free.
      return c.error != EEXIST || ++links == 1 ? c.error : 0;
    });
    RunResult r = runInProcess(ostrel::tool(), {"t.sc_"}, s);
    frame::setFaultHook(nullptr);
    if (c.error == EEXIST) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(frame::sameFile(s.path("t.scr.bak"), s.path("t.scr.orig")));  // both links
      EXPECT_EQ(s.read("t.scr.bak"), "old");
      EXPECT_EQ(s.entries(),
                (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak", "t.scr.orig"}));
      continue;
    }
    if (c.copied) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(frame::sameFile(s.path("t.scr.bak"), s.path("t.scr.orig")));  // two copies
      EXPECT_EQ(s.read("t.scr.bak"), "old");
      EXPECT_EQ(s.read("t.scr.orig"), "old");
      EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
      EXPECT_EQ(s.entries(),
                (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak", "t.scr.orig"}));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutNotes(r.err), "ostrel:" + s.path("t.scr") +
                                       ": error: cannot keep the old file as t.scr.bak (cannot "
                                       "link: " +
                                       frame::systemReason(c.error) +
                                       "), so it is not replaced; --no-backup replaces it "
                                       "without keeping it\n");
    EXPECT_EQ(s.read("t.scr"), "old");
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.sc_", "t.scr"}));
  }
}

// A create that fails for want of the folder (it may not be written, it is
// read-only, it is gone) names the folder; any other failure names the
// target. Root may write any folder, so the seam stands in for it.
TEST_F(SafeOutputRunTest, ACreateThatTheFolderRefusesNamesTheFolder) {
  struct Case {
    int error;
    bool folder;
  };
#ifdef _WIN32
  const bool kinds[] = {true};  // no unnamed files to fall back from
#else
  const bool kinds[] = {true, false};
#endif
  for (bool unnamed : kinds) {
    for (const Case& c :
         {Case{EACCES, true}, Case{EPERM, true}, Case{EROFS, true}, Case{ENOENT, true},
          Case{EIO, false}, Case{ENOSPC, false}, Case{EMFILE, false}}) {
      SCOPED_TRACE(frame::systemReason(c.error) + (unnamed ? "" : ", without unnamed files"));
      Scratch s;
      s.makeFolder("ro");
      s.write("ro/t.sc_", kOneEntry);
      int creates = 0;
      frame::setFaultHook([&](FileOperation op, const std::string&) {
        if (op != FileOperation::kCreate) return 0;
        // The unnamed create first, which a file system without them refuses.
        return ++creates == 1 && !unnamed ? EOPNOTSUPP : c.error;
      });
      RunResult r = runInProcess(ostrel::tool(), {"ro/t.sc_"}, s);
      frame::setFaultHook(nullptr);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(withoutNotes(r.err),
                c.folder
                    ? "ostrel:" + s.path("ro/") + ": error: cannot create t.scr in this folder: " +
                          frame::systemReason(c.error) + "\n"
                    : "ostrel:" + s.path("ro/t.scr") +
                          ": error: cannot create: " + frame::systemReason(c.error) + "\n");
      EXPECT_EQ(s.entries("ro"), std::vector<std::string>{"t.sc_"});
    }
  }
}

}  // namespace
