// The file layer under a whole run, in process: the order of a replace, both
// ways of copying a tail and the switch between them, files that change
// while they are read, and a signal in the middle of a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "frame/files/fault_injection.h"
#include "frame/files/os_file.h"
#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/e2e_support.h"
#include "tests/same_bytes.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using frame::FileOperation;

class FileLayerTest : public testing::Test {
 protected:
  void TearDown() override {
    frame::setFaultHook(nullptr);
    frame::setKernelCopyLimit(UINT64_MAX);
  }
};

bool isTemporary(const std::string& path) { return path.find(".oq-") != std::string::npos; }

// The names of `ops`, as the seam tells them, for a failure to show.
std::vector<std::string> namesOf(const std::vector<FileOperation>& ops) {
  std::vector<std::string> names;
  names.reserve(ops.size());
  for (FileOperation op : ops) names.push_back(frame::operationName(op));
  return names;
}

// The operations of a build over an old file, on the new file, the old one
// and their folder, in order. `unnamed`: the file system makes files with
// no name (else the unnamed create says it cannot, as on FAT); `links`: it
// has hard links (else the backups are copies).
std::vector<FileOperation> replaceSteps(bool unnamed, bool links = true) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", "old");
  std::vector<FileOperation> steps;
  frame::setFaultHook([&](FileOperation op, const std::string& path) {
    bool mine = isTemporary(path) || path == s.path("t.scr") || path == s.path("");
    if (!mine || op == FileOperation::kList) return 0;
    if (!unnamed && op == FileOperation::kCreate && !isTemporary(path)) return EOPNOTSUPP;
    steps.push_back(op);
    return !links && op == FileOperation::kLink ? ENOTSUP : 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {s.path("t.sc_")});
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
  return steps;
}

TEST_F(FileLayerTest, AReplaceWritesSyncsClosesReplacesAndSyncsTheFolderInThatOrder) {
  using Op = FileOperation;
  // The target is looked at (its links, its state) before anything else;
  // the old file is read to say what the build changes (here, that it
  // cannot tell: "old" is no SCR file), and looked at again as the new
  // file is made. That one has no name while it is written: it gets its
  // mode, its contents, goes to disk, and only then are the backups
  // linked, the new file named, closed, and moved over the target.
#ifdef _WIN32
  // Windows follows links itself (one look-up, after the lock), and has
  // no modes; its new file always has a name, deleted when closed until it
  // is kept.
  std::vector<Op> steps = {Op::kLock, Op::kLookUp,     Op::kOpen,   Op::kSize,    Op::kRead,
                           Op::kRead, Op::kHoldFolder, Op::kLookUp, Op::kCreate,  Op::kWrite,
                           Op::kSync, Op::kLink,       Op::kLookUp, Op::kLink,    Op::kLookUp,
                           Op::kName, Op::kClose,      Op::kLookUp, Op::kReplace, Op::kSyncFolder};
  EXPECT_EQ(namesOf(replaceSteps(true)), namesOf(steps));
#else
  // The plan follows the target's links (once, for its backups and its
  // look at the target), and the run locks its folder; the check follows
  // them again, its look at the target the one that finds it no link; the
  // way to the old file is looked at for links of other users before it is
  // opened to be read; the commit holds the folder, looks at the target
  // once more, and checks after each backup link, and just before the
  // replace, that the name still holds the file that was planned. The
  // replace swaps the two files, looks at what came out, and removes it.
  std::vector<Op> steps = {Op::kLookUp,    Op::kLock,   Op::kLookUp,  Op::kLookUp, Op::kOpen,
                           Op::kSize,      Op::kRead,   Op::kRead,    Op::kLookUp, Op::kHoldFolder,
                           Op::kLookUp,    Op::kCreate, Op::kSetMode, Op::kWrite,  Op::kSync,
                           Op::kLink,      Op::kLookUp, Op::kLink,    Op::kLookUp, Op::kName,
                           Op::kClose,     Op::kLookUp, Op::kReplace, Op::kLookUp, Op::kRemove,
                           Op::kSyncFolder};
  EXPECT_EQ(namesOf(replaceSteps(true)), namesOf(steps));
  // Without unnamed files the new file is made under its temporary name
  // at once, and has no naming to wait for.
  steps.erase(std::find(steps.begin(), steps.end(), Op::kName));
  EXPECT_EQ(namesOf(replaceSteps(false)), namesOf(steps));
  // Without hard links each backup is a copy of the file that was planned,
  // on disk before it is named.
  std::vector<Op> copies = {Op::kLookUp, Op::kLock,   Op::kLookUp,  Op::kLookUp, Op::kOpen,
                            Op::kSize,   Op::kRead,   Op::kRead,    Op::kLookUp, Op::kHoldFolder,
                            Op::kLookUp, Op::kCreate, Op::kSetMode, Op::kWrite,  Op::kSync};
  for (int backup = 0; backup < 2; ++backup) {
    for (Op op : {Op::kLink, Op::kCreate, Op::kOpen, Op::kSize, Op::kSize, Op::kRead, Op::kWrite,
                  Op::kSetMode, Op::kSync, Op::kName, Op::kClose}) {
      copies.push_back(op);
    }
  }
  for (Op op : {Op::kName, Op::kClose, Op::kLookUp, Op::kReplace, Op::kLookUp, Op::kRemove,
                Op::kSyncFolder}) {
    copies.push_back(op);
  }
  EXPECT_EQ(namesOf(replaceSteps(true, false)), namesOf(copies));
#endif
}

// The old CAM file with `count` cameras and a tail of `tail` bytes that
// tells every offset apart.
std::string camWithTail(int count, std::size_t tail) {
  std::string bytes = le32({count});
  bytes.resize(4 + 36 * static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < tail; ++i) bytes += static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST_F(FileLayerTest, TheTailIsCopiedAlikeInTheKernelThroughTheBufferAndSwitchingBetween) {
  const std::string info = camCount("1") + camBlock(1);
  // A tail of several chunks of the kernel's copy is written out to disk
  // by a thread of its own as the copy goes on; a limit between chunks
  // ends the kernel's part while that thread runs.
  for (std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{3 << 20},
                           std::size_t{20} << 20}) {
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4099},
                                std::uint64_t{9} << 20, UINT64_MAX}) {
      SCOPED_TRACE("tail " + std::to_string(tail) + ", kernel limit " + std::to_string(limit));
      Scratch s;
      std::string old = camWithTail(3, tail);
      s.write("t.ca_", info);
      s.write("t.cam", old);
      frame::setKernelCopyLimit(limit);
      RunResult r = runInProcess(quarvel::tool(), {s.path("t.ca_")});
      frame::setKernelCopyLimit(UINT64_MAX);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_BYTES_EQ(s.read("t.cam"), le32(join({{1}, camFields(1)})) + camTail(old, 3));
    }
  }
}

// Appends to or cuts the file `path` once, when the run first reads it at
// the `nth` read.
void changeOnRead(const std::string& path, int nth, bool grow) {
  auto count = std::make_shared<int>(0);
  frame::setFaultHook([=](FileOperation op, const std::string& p) {
    if (op == FileOperation::kRead && p == path && ++*count == nth) {
      if (grow) {
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x');
      } else {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "x";
      }
    }
    return 0;
  });
}

TEST_F(FileLayerTest, AFileThatChangesWhileItIsReadIsAnError) {
  struct Case {
    const char* name;
    const frame::Tool& (*tool)();
    std::vector<std::string> args;  // the first names the file that changes
    bool grow;
  };
  const std::string changed =
      ": error: changed while it was read; try again when nothing writes it\n";
  for (std::uint64_t limit : {std::uint64_t{0}, UINT64_MAX}) {
    for (const Case& c :
         std::vector<Case>{{"growing_scr", ostrel::tool, {"t.scr", "-o", "-"}, true},
                           {"shrinking_scr", ostrel::tool, {"t.scr", "-o", "-"}, false},
                           {"growing_cam", quarvel::tool, {"t.cam", "t.ca_"}, true},
                           {"shrinking_cam", quarvel::tool, {"t.cam", "t.ca_"}, false}}) {
      SCOPED_TRACE(std::string(c.name) + ", kernel limit " + std::to_string(limit));
      Scratch s;
      s.write("t.scr", le32({1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
      const std::string cam = camWithTail(1, 50000);
      s.write("t.cam", cam);
      s.write("t.ca_", camCount("1") + camBlock(1));
      std::vector<std::string> args;
      for (const std::string& a : c.args) args.push_back(a == "-o" || a == "-" ? a : s.path(a));
      std::string changing = args[0];
      if (c.tool == quarvel::tool) args.erase(args.begin());  // quarvel is given the info file
      frame::setKernelCopyLimit(limit);
      changeOnRead(changing, 1, c.grow);  // once the first bytes were read
      RunResult r = runInProcess(c.tool(), args);
      frame::setFaultHook(nullptr);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.find("generated"), std::string::npos);
      EXPECT_EQ(withoutNotes(r.err), std::string(c.tool == ostrel::tool ? "ostrel:" : "quarvel:")
                                         .append(changing)
                                         .append(changed));
      EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam", "t.scr"}));
    }
  }
}

TEST_F(FileLayerTest, AnScrFileThatGrowsBetweenItsLengthAndItsFirstReadIsAnError) {
  Scratch s;
  s.write("t.scr", le32({1, 0}));  // 8 bytes, one view, no entries
  const std::string path = s.path("t.scr");
  frame::setFaultHook([&](FileOperation op, const std::string& p) {
    if (op == FileOperation::kSize && p == path) {
      std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x');
    }
    return 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {path, "-o", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      withoutNotes(r.err),
      "ostrel:" + path + ": error: changed while it was read; try again when nothing writes it\n");
}

TEST_F(FileLayerTest, AReadErrorInTheKernelCopyNamesTheSource) {
  Scratch s;
  s.write("t.ca_", camCount("1") + camBlock(1));
  const std::string old = camWithTail(1, 5000);
  s.write("t.cam", old);
  bool created = false;
  frame::setFaultHook([&](FileOperation op, const std::string& path) {
    // The first read once the new file is made is the tail's copy.
    if (op == FileOperation::kCreate) created = true;
    return op == FileOperation::kRead && path == s.path("t.cam") && created ? EIO : 0;
  });
  RunResult r = runInProcess(quarvel::tool(), {s.path("t.ca_")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withoutNotes(r.err), "quarvel:" + s.path("t.cam") +
                                     ": error: cannot read: " + frame::systemReason(EIO) + "\n");
  EXPECT_BYTES_EQ(s.read("t.cam"), old);
}

// Every failure hands back the errno value of its own call, in the Failure
// or with the look-up's result, also when other calls ran in between: here
// a test hook that leaves errno changed after each operation it sees.
TEST_F(FileLayerTest, EachFailureCarriesTheErrorOfItsOwnCall) {
  Scratch s;
  s.write("file", "x");
  frame::setFaultHook([](FileOperation, const std::string&) {
    errno = E2BIG;  // what no file operation here fails with
    return 0;
  });
  auto failureOf = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const frame::Failure& f) {
      return f.error();
    }
    return -1;  // no failure at all
  };
  struct Case {
    const char* name;
    std::function<int()> error;  // of the call, as it tells it
    std::vector<int> expected;   // any of these
  };
  const std::vector<Case> cases = {
      {"opening a missing file",
       [&] { return failureOf([&] { frame::File::openForReading(s.path("missing")); }); },
       {ENOENT}},
      {"creating in a missing folder",
       [&] { return failureOf([&] { frame::File::createNew(s.path("missing/new")); }); },
       {ENOENT}},
      {"replacing into a missing folder",
       [&] { return failureOf([&] { frame::replaceFile(s.path("file"), s.path("missing/f")); }); },
       {ENOENT}},
      {"looking up a missing file",
       [&] {
         int error = -1;
         EXPECT_EQ(frame::pathKind(s.path("missing"), &error), frame::PathKind::kMissing);
         return error;
       },
       {ENOENT}},
      {"looking up a file",
       [&] {
         int error = -1;
         EXPECT_EQ(frame::pathKind(s.path("file"), &error), frame::PathKind::kFile);
         return error;
       },
       {0}},
      {"listing a missing folder",
       [&] {
         int error = -1;
         EXPECT_FALSE(frame::listFolder(s.path("missing"), &error));
         return error;
       },
       {ENOENT}},
      {"listing a file",  // Wine and Windows may take it for a name no folder has
       [&] {
         int error = -1;
         EXPECT_FALSE(frame::listFolder(s.path("file"), &error));
         return error;
       },
       {ENOTDIR, ENOENT}},
      {"listing a folder",
       [&] {
         int error = -1;
         EXPECT_TRUE(frame::listFolder(s.path(""), &error));
         return error;
       },
       {0}},
  };
  for (const Case& c : cases) {
    int error = c.error();
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), error), c.expected.end())
        << c.name << ": " << error << " (" << frame::systemReason(error) << ")";
  }
}

#ifndef _WIN32
// The signal comes once, at the first write of the new file: the run must
// end by it then, as the handler passes it on. (One that came at every
// write would end the run at the second even behind a handler that forgot
// to.) The new file has no name yet, or, on a file system without unnamed
// files, one that the handler removes.
TEST_F(FileLayerTest, ASignalInTheMiddleOfAWriteRemovesTheTemporaryAndEndsTheRun) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    // The handler keeps a signal that the run was started to ignore.
    if (now.sa_handler == SIG_IGN) GTEST_SKIP() << strsignal(signal) << " is ignored here";
  }
  for (bool unnamed : {true, false}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (unnamed ? "" : ", without unnamed files"));
      Scratch s;
      s.write("t.ca_", camCount("1") + camBlock(1));
      const std::string old = camWithTail(1, 200000);
      s.write("t.cam", old);
      pid_t pid = fork();
      if (pid == 0) {
        bool raised = false;
        frame::setKernelCopyLimit(0);  // writes of its own, in pieces
        frame::setFaultHook([&](FileOperation op, const std::string& path) {
          if (!unnamed && op == FileOperation::kCreate && !isTemporary(path)) return EOPNOTSUPP;
          if (op == FileOperation::kWrite && isTemporary(path) && !raised) {
            raised = true;
            raise(signal);
          }
          return 0;
        });
        runInProcess(quarvel::tool(), {s.path("t.ca_")});
        _exit(0);  // not reached: the signal ends the run
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal);
      }
      EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
      EXPECT_BYTES_EQ(s.read("t.cam"), old);
    }
  }
}
#endif

}  // namespace
