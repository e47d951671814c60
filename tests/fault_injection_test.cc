// Fails each file operation of a run in turn (the first, the second, ... up
// to the last the run reaches) and checks after every one that the run
// failed with a message, the user's files are byte-identical, and no
// temporary file is left behind. On POSIX, the same runs are also stopped
// by a signal at each operation in turn: nothing may be lost, and only
// what a name says it holds may be left.
#include "frame/files/fault_injection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

#include "frame/commit/temporary_files.h"
#include "frame/files/os_file.h"
#include "frame/files/path_parts.h"
#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

using frame::FileOperation;

// What the file system of a case lacks.
enum Lacks : unsigned {
  kNothing = 0,
  kHardLinks = 1,     // backups are copies (FAT, some network shares)
  kUnnamedFiles = 2,  // the new file is written under its temporary name
};

struct FaultCase {
  const char* name;
  const frame::Tool& (*tool)();
  std::map<std::string, std::string> files;  // what the folder holds before the run
  std::vector<std::string> args;             // file names, relative to the folder
  bool decode;                               // stdout must stay empty on failure
  unsigned lacks = kNothing;
  std::map<std::string, std::string> links = {};  // symbolic links (POSIX): name -> what it holds
  std::uint64_t kernelCopyLimit = UINT64_MAX;     // 0: every copy through a buffer
};

bool isTemporary(const std::string& path) { return path.find(".oq-") != std::string::npos; }

// The fault the file system of `c` itself gives `op`, before any a test
// injects: what it lacks, as the system says it.
int lacking(const FaultCase& c, FileOperation op, const std::string& path) {
  if ((c.lacks & kHardLinks) && op == FileOperation::kLink) return ENOTSUP;
  // The unnamed file is made in the folder itself, its name is known only later.
  if ((c.lacks & kUnnamedFiles) && op == FileOperation::kCreate && !isTemporary(path)) {
    return EOPNOTSUPP;
  }
  return 0;
}

void lay(const Scratch& s, const FaultCase& c) {
  // Written an hour ahead: a time that no present passes, so that the
  // info file is read again after its read (racy_stamp.h) in every run
  // alike, the counting run and each stopped one, whatever the time each
  // starts at, and the sweep reaches the second read too.
  const auto ahead = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
  for (const auto& [name, bytes] : c.files) {
    s.write(name, bytes);
    std::filesystem::last_write_time(std::filesystem::u8path(s.path(name)), ahead);
  }
  for (const auto& [name, to] : c.links) {
    std::filesystem::create_symlink(std::filesystem::u8path(to),
                                    std::filesystem::u8path(s.path(name)));
  }
}

class FaultTest : public testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    if (!GetParam().links.empty()) GTEST_SKIP() << "symbolic links are POSIX here";
#endif
    frame::setKernelCopyLimit(GetParam().kernelCopyLimit);
  }
  void TearDown() override {
    frame::setFaultHook(nullptr);
    frame::setKernelCopyLimit(UINT64_MAX);
  }
};

// The files of the folder, by name; a symbolic link as what it holds, so
// that a link replaced by a file shows.
std::map<std::string, std::string> filesOf(const Scratch& s) {
  std::map<std::string, std::string> files;
  for (const std::string& name : s.entries()) {
    std::filesystem::path p = std::filesystem::u8path(s.path(name));
    files[name] = std::filesystem::is_symlink(p)
                      ? "link to " + std::filesystem::read_symlink(p).u8string()
                      : s.read(name);
  }
  return files;
}

// What the folder holds before the run of `c`, as filesOf() tells it.
std::map<std::string, std::string> before(const FaultCase& c) {
  std::map<std::string, std::string> files = c.files;
  for (const auto& [name, to] : c.links) files[name] = "link to " + to;
  return files;
}

// The operations of a clean run of `c`, in order.
std::vector<FileOperation> cleanRun(const FaultCase& c,
                                    std::map<std::string, std::string>* written) {
  Scratch s;
  lay(s, c);
  std::vector<FileOperation> ops;
  frame::setFaultHook([&](FileOperation op, const std::string& path) {
    if (int error = lacking(c, op, path)) return error;
    ops.push_back(op);
    return 0;
  });
  RunResult clean = runInProcess(c.tool(), c.args, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(clean.status, 0) << clean.err;
  if (written) *written = filesOf(s);
  return ops;
}

TEST_P(FaultTest, EveryFailedOperationLeavesTheFilesAsTheyWere) {
  const FaultCase& c = GetParam();
  std::map<std::string, std::string> written;  // by a clean run
  const int operations = static_cast<int>(cleanRun(c, &written).size());
  ASSERT_GT(operations, 0);
  ASSERT_FALSE(HasFailure());

  for (int k = 1; k <= operations; ++k) {
    Scratch s;
    lay(s, c);
    int seen = 0;
    FileOperation failed{};
    frame::setFaultHook([&](FileOperation op, const std::string& path) {
      if (int error = lacking(c, op, path)) return error;
      if (++seen != k) return 0;
      failed = op;
      return k % 2 ? EIO : ENOSPC;
    });
    RunResult r = runInProcess(c.tool(), c.args, s);
    frame::setFaultHook(nullptr);
    SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(operations) + ", " +
                 frame::operationName(failed));
    if (failed != frame::FileOperation::kRemove) {
      EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;  // messages name the user's files
    }
    if (failed == frame::FileOperation::kList) {
      // Only the look-up of other letter case is lost, and a warning says so.
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("warning: this folder cannot be listed"), std::string::npos) << r.err;
      EXPECT_FILES_EQ(filesOf(s), written);
      continue;
    }
    if (failed == frame::FileOperation::kRemove) {
      // A clean-up after the replace: the file is written; what is left
      // beside it is named in a warning, with what it holds.
      EXPECT_EQ(r.status, 0) << r.err;
      std::map<std::string, std::string> files = filesOf(s);
      bool left = false;
      for (auto it = files.begin(); it != files.end();) {
        if (it->first.find(".oq-") == std::string::npos) {
          ++it;
          continue;
        }
        left = true;
        EXPECT_NE(r.err.find("warning: cannot remove "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(it->first), std::string::npos) << r.err;
        it = files.erase(it);
      }
      if (!left) {
        EXPECT_EQ(r.err.find("warning: cannot remove"), std::string::npos) << r.err;
      }
      EXPECT_FILES_EQ(files, written);
      continue;
    }
    if (r.status == 0 &&
        r.err.find("what this build changes cannot be told") != std::string::npos) {
      // The old file was read to say what the build changes: only that
      // list is lost, a note says so, and the build goes on.
      EXPECT_FILES_EQ(filesOf(s), written);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("generated"), std::string::npos);
    if (c.decode) {
      EXPECT_EQ(r.out, "");
    }
    if (failed == frame::FileOperation::kSyncFolder) {
      // The new file is in place; the message says so.
      EXPECT_NE(r.err.find("was written and is in place, but its folder could not be flushed"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.err.find("nothing was written"), std::string::npos) << r.err;
      EXPECT_FILES_EQ(filesOf(s), written);
      continue;
    }
    EXPECT_NE(r.err.find(": cannot "), std::string::npos) << r.err;
    EXPECT_FILES_EQ(filesOf(s), before(c));  // byte for byte, links as links, and no temporary left
  }
  std::cout << "[ faults   ] " << operations << " injected\n";
}

#ifndef _WIN32
// A run stopped by a signal at each of its file operations in turn, in a
// child process: by SIGINT, SIGTERM or SIGHUP, which the run's handler
// sees, and by SIGKILL, which no handler sees. The hook raises the signal
// just after the operation's real call (or, for a replace, just before),
// so it comes in every state of the commit, and also where a name was made
// and not yet registered: signals held there come at once when let go.

using Files = std::map<std::string, std::string>;

constexpr const char* kAbsent = "(absent)";

bool hasPrefix(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// The file a run of `c` writes, as its clean run shows: the one name it
// makes or changes that is not a backup; empty where it writes none (a
// decode to stdout).
std::string targetOf(const Files& before, const Files& written) {
  for (const auto& [name, bytes] : written) {
    if (frame::endsWith(name, ".bak") || frame::endsWith(name, ".orig")) continue;
    auto old = before.find(name);
    if (old == before.end() || old->second != bytes) return name;
  }
  return "";
}

std::string valueIn(const Files& files, const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? kAbsent : it->second;
}

// Runs `c` in `s` in a child process that `signal` ends at its file
// operation `step` (counted as cleanRun() counts them); the child's wait
// status. A step past the last lets the run finish.
int runStoppedAt(const FaultCase& c, const Scratch& s, int step, int signal) {
  pid_t pid = fork();
  if (pid == 0) {
    int seen = 0;
    frame::setFaultHook([&](FileOperation op, const std::string& path) {
      if (int error = lacking(c, op, path)) return error;
      if (++seen == step) raise(signal);
      return 0;
    });
    RunResult r = runInProcess(c.tool(), c.args, s);
    _exit(r.status == 0 ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

// What a run of `c` stopped by a signal left in `s`: nothing is lost, and
// nothing is left but by design. Every file of the user's holds what it
// held before or what the clean run left there; the target its old bytes
// or the new ones, and with the new ones in place everything is as the
// clean run left it; with the old ones, the .bak before is in .bak or held.
// A temporary left must hold what its name says: after a handled signal
// only the held .bak where it is the only copy of the .bak before; after
// SIGKILL (`outright`) any, a new file or a backup copy possibly cut short
// where it was named before it was complete. Returns the temporaries.
std::vector<std::string> checkStopped(const FaultCase& c, const Scratch& s, const Files& before,
                                      const Files& written, bool outright) {
  const Files files = filesOf(s);
  const std::string target = targetOf(before, written);
  const std::string bak = target + ".bak";
  const bool named = outright && (c.lacks & kUnnamedFiles);  // written under its name
  std::vector<std::string> temporaries;
  std::string heldBytes = kAbsent;
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (!isTemporary(name)) {
      names.insert(name);
      continue;
    }
    temporaries.push_back(name);
    EXPECT_FALSE(target.empty()) << name;
    const bool ofBak = frame::endsWith(name, "." + bak + ".tmp");  // a copy of the .bak before
    EXPECT_TRUE(ofBak || frame::endsWith(name, "." + target + ".tmp")) << name;
    if (hasPrefix(name, ".oq-held-")) {
      // The .bak before this run, whole.
      EXPECT_EQ(bytes, valueIn(before, bak)) << name;
      if (!outright) {
        EXPECT_NE(valueIn(files, bak), valueIn(before, bak)) << name << ": not the only copy";
      }
      heldBytes = bytes;
    } else if (hasPrefix(name, ".oq-new-")) {
      EXPECT_TRUE(outright) << name;
      const std::string full = valueIn(written, target);
      // Killed between the swap that put the new file in place and the
      // removal of the file it replaced: that file, under the new one's name.
      if (valueIn(files, target) == full && bytes == valueIn(before, target)) continue;
      if (named) {
        EXPECT_TRUE(hasPrefix(full, bytes)) << name;
      } else {
        EXPECT_BYTES_EQ(bytes, full) << name;
      }
    } else if (hasPrefix(name, ".oq-bak-")) {
      EXPECT_TRUE(outright) << name;
      const std::string full = valueIn(before, ofBak ? bak : target);
      if (named) {
        EXPECT_TRUE(hasPrefix(full, bytes)) << name;
      } else {
        EXPECT_BYTES_EQ(bytes, full) << name;
      }
    } else {
      ADD_FAILURE() << name << ": a temporary of no known role";
    }
  }
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : written) names.insert(name);
  for (const std::string& name : names) {
    const std::string now = valueIn(files, name);
    EXPECT_TRUE(now == valueIn(before, name) || now == valueIn(written, name))
        << name << " holds what it held neither before nor after a clean run";
  }
  if (target.empty()) {
    EXPECT_FILES_EQ(files, before);
    return temporaries;
  }
  const std::string now = valueIn(files, target);
  if (now == valueIn(written, target)) {
    for (const std::string& name : names) {
      EXPECT_EQ(valueIn(files, name), valueIn(written, name))
          << name << ", with the new file in place";
    }
  } else {
    // The run stopped before its replace: nothing of before is lost.
    EXPECT_EQ(now, valueIn(before, target));
    EXPECT_TRUE(valueIn(files, bak) == valueIn(before, bak) || heldBytes == valueIn(before, bak))
        << "the .bak before is in no file";
  }
  return temporaries;
}

TEST_P(FaultTest, ASignalAtEveryStepLeavesNothingAndLosesNothing) {
  const FaultCase& c = GetParam();
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  frame::watchSignals();  // the handlers a run installs, to look at them
  for (int signal : signals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    // The handler keeps a signal that the tests were started to ignore.
    if (now.sa_handler == SIG_IGN) GTEST_SKIP() << strsignal(signal) << " is ignored here";
  }
  Files written;
  const std::vector<FileOperation> ops = cleanRun(c, &written);
  const int operations = static_cast<int>(ops.size());
  ASSERT_FALSE(HasFailure());
  const Files was = before(c);
  for (int k = 1; k <= operations + 1; ++k) {
    const int signal = signals[k % 3];
    Scratch s;
    lay(s, c);
    int status = runStoppedAt(c, s, k, signal);
    SCOPED_TRACE(
        std::string(strsignal(signal)) + " at operation " + std::to_string(k) + " of " +
        std::to_string(operations) + ", " +
        (k > operations ? "none" : frame::operationName(ops[static_cast<std::size_t>(k - 1)])));
    if (k > operations) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      EXPECT_FILES_EQ(filesOf(s), written);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    checkStopped(c, s, was, written, false);
  }
}

// The same with SIGKILL, which leaves what it finds: each leftover holds
// what its name says, and the next run of the real program names each,
// with what it holds.
TEST_P(FaultTest, AKillAtEveryStepLeavesOnlyWhatItsNamesTellAndTheNextRunTellsThem) {
  const FaultCase& c = GetParam();
  const std::string exe = (c.tool == ostrel::tool ? kOstrel : kQuarvel).exe;
  Files written;
  const std::vector<FileOperation> ops = cleanRun(c, &written);
  const int operations = static_cast<int>(ops.size());
  ASSERT_FALSE(HasFailure());
  const Files was = before(c);
  const std::string target = targetOf(was, written);
  for (int k = 1; k <= operations; ++k) {
    Scratch s;
    lay(s, c);
    int status = runStoppedAt(c, s, k, SIGKILL);
    SCOPED_TRACE("killed at operation " + std::to_string(k) + " of " + std::to_string(operations) +
                 ", " + frame::operationName(ops[static_cast<std::size_t>(k - 1)]));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    std::vector<std::string> left = checkStopped(c, s, was, written, true);
    if (left.empty()) continue;
    // A held .bak that is still the file of another name is no only copy:
    // looked at before the next run changes them.
    std::map<std::string, std::string> otherNames;
    for (const std::string& name : left) {
      struct stat held {};
      if (::stat(s.path(name).c_str(), &held) != 0) continue;
      for (const std::string& other : {target + ".bak", target + ".orig", target}) {
        struct stat st {};
        if (otherNames[name].empty() && ::stat(s.path(other).c_str(), &st) == 0 &&
            st.st_ino == held.st_ino && st.st_dev == held.st_dev) {
          otherNames[name] = other;
        }
      }
    }
    RunResult next = s.run(exe, c.args);
    std::size_t told = 0;
    for (std::size_t at = 0; (at = next.err.find("an earlier run left ", at)) != std::string::npos;
         ++at)
      ++told;
    EXPECT_EQ(told, left.size()) << next.err;
    for (const std::string& name : left) {
      const std::string& alsoAs = otherNames[name];
      std::string holds =
          hasPrefix(name, ".oq-new-")
              ? "holds a new " + target + " that was never put in place; it may be deleted"
          : hasPrefix(name, ".oq-bak-")
              ? "holds a copy of " +
                    (frame::endsWith(name, ".bak.tmp") ? target + ".bak" : target) +
                    " made as its backup; it may be deleted"
          : !alsoAs.empty()
              ? "holds the " + target + ".bak before the last build, which " + alsoAs +
                    " holds too: it may be deleted"
              : "holds the " + target + ".bak before the last build, its only copy: rename it to " +
                    target + ".bak to keep it, or delete it";
      EXPECT_NE(next.err.find(": warning: an earlier run left " + name + ", which " + holds + "\n"),
                std::string::npos)
          << next.err;
    }
  }
}
#endif

const std::string kScrInfo = scrHeader("2", {"2", "1"}) + scrEntries(3);
const std::string kCamInfo = camCount("2") + camBlock(1) + camBlock(2);

std::string cam(int count, std::size_t tail) {
  std::string bytes = le32({count});
  bytes.resize(4 + 36 * static_cast<std::size_t>(count) + tail, '\x1A');
  return bytes;
}

const std::vector<FaultCase> kCases = {
    FaultCase{"ostrel_new_file", ostrel::tool, {{"t.sc_", kScrInfo}}, {"t.sc_"}, false},
    FaultCase{"ostrel_replacing",
              ostrel::tool,
              {{"t.sc_", kScrInfo}, {"t.scr", le32({1, 0})}},
              {"t.sc_"},
              false},
    FaultCase{"ostrel_large_info",
              ostrel::tool,
              {{"t.sc_", std::string(200000, '\n') + kScrInfo}},
              {"t.sc_"},
              false},
    // Backups: a second build, the .bak replaced and the .orig kept; and
    // backups copied where there are no hard links.
    FaultCase{"ostrel_second_build",
              ostrel::tool,
              {{"t.sc_", kScrInfo},
               {"t.scr", le32({1, 0})},
               {"t.scr.bak", "previous"},
               {"t.scr.orig", "the game's"}},
              {"t.sc_"},
              false},
    FaultCase{"ostrel_copied_backups",
              ostrel::tool,
              {{"t.sc_", kScrInfo}, {"t.scr", le32({1, 0})}, {"t.scr.bak", "previous"}},
              {"t.sc_"},
              false,
              kHardLinks},
    FaultCase{"quarvel_copied_backups",
              quarvel::tool,
              {{"t.ca_", kCamInfo}, {"t.cam", cam(1, 3000)}},
              {"t.ca_"},
              false,
              kHardLinks},
    // The new file written under its temporary name from the start, and
    // with copies for backups too (FAT on a memory stick).
    FaultCase{"ostrel_without_unnamed_files",
              ostrel::tool,
              {{"t.sc_", kScrInfo}, {"t.scr", le32({1, 0})}, {"t.scr.bak", "previous"}},
              {"t.sc_"},
              false,
              kUnnamedFiles},
    FaultCase{"quarvel_without_unnamed_files_or_links",
              quarvel::tool,
              {{"t.ca_", kCamInfo}, {"t.cam", cam(1, 3000)}},
              {"t.ca_"},
              false,
              kUnnamedFiles | kHardLinks},
    // There, the .bak before is held as a copy, made under its name.
    FaultCase{"ostrel_second_build_without_unnamed_files_or_links",
              ostrel::tool,
              {{"t.sc_", kScrInfo},
               {"t.scr", le32({1, 0})},
               {"t.scr.bak", std::string(3000, 'p')},
               {"t.scr.orig", "the game's"}},
              {"t.sc_"},
              false,
              kUnnamedFiles | kHardLinks},
    // The target reached through a chain of links: the file at its end
    // is replaced, beside it its backups, and every link stays a link.
    FaultCase{"ostrel_through_a_chain_of_links",
              ostrel::tool,
              {{"t.sc_", kScrInfo}, {"real.scr", le32({1, 0})}},
              {"t.sc_"},
              false,
              kNothing,
              {{"t.scr", "b.scr"}, {"b.scr", "c.scr"}, {"c.scr", "real.scr"}}},
    // The tail copied through a buffer, as where the kernel cannot.
    FaultCase{"quarvel_buffered_copy",
              quarvel::tool,
              {{"t.ca_", kCamInfo}, {"t.cam", cam(5, 200000)}},
              {"t.ca_"},
              false,
              kNothing,
              {},
              0},
    FaultCase{"ostrel_decode_over_a_file_named",
              ostrel::tool,
              {{"t.scr", le32({1, 1, 1, 2, 3, 4})}, {"mine.sc_", "mine"}},
              {"-o", "mine.sc_", "t.scr"},
              false},
    FaultCase{"quarvel_small_tail",
              quarvel::tool,
              {{"t.ca_", kCamInfo}, {"t.cam", cam(1, 2)}},
              {"t.ca_"},
              false},
    FaultCase{"quarvel_large_tail",
              quarvel::tool,
              {{"t.ca_", kCamInfo}, {"t.cam", cam(5, 200000)}},
              {"t.ca_"},
              false},
    FaultCase{"ostrel_decode",
              ostrel::tool,
              {{"t.scr", le32({1, 1, 1, 2, 3, 4})}},
              {"--decode", "-o", "-", "t.scr"},
              true},
    FaultCase{"quarvel_decode",
              quarvel::tool,
              {{"t.cam", cam(2, 10)}},
              {"--decode", "-o", "-", "t.cam"},
              true},
    // A dropped binary file: decoded into a new info file beside it.
    FaultCase{"ostrel_decode_to_file",
              ostrel::tool,
              {{"t.scr", le32({1, 1, 1, 2, 3, 4})}},
              {"t.scr"},
              false},
    FaultCase{"quarvel_decode_to_file", quarvel::tool, {{"t.cam", cam(2, 10)}}, {"t.cam"}, false}};

INSTANTIATE_TEST_SUITE_P(Runs, FaultTest, testing::ValuesIn(kCases), ByName());

// The table above fails every operation that the seam has somewhere: a
// new operation without a case that reaches it has its failure path untried.
TEST(FaultTableTest, ReachesEveryOperation) {
  std::set<std::string> reached;
  for (const FaultCase& c : kCases) {
#ifdef _WIN32
    if (!c.links.empty()) continue;
#endif
    frame::setKernelCopyLimit(c.kernelCopyLimit);
    for (FileOperation op : cleanRun(c, nullptr)) reached.insert(frame::operationName(op));
    frame::setKernelCopyLimit(UINT64_MAX);
  }
  for (int i = 0; i <= static_cast<int>(frame::kLastFileOperation); ++i) {
    auto op = static_cast<FileOperation>(i);
#ifdef _WIN32
    // No modes there, and no links in the table.
    if (op == FileOperation::kSetMode || op == FileOperation::kFollow) continue;
#endif
    EXPECT_EQ(reached.count(frame::operationName(op)), 1u) << frame::operationName(op);
  }
}

// Every operation has a name of its own, for the traces above.
TEST(FaultTableTest, EveryOperationHasItsOwnName) {
  std::set<std::string> names;
  for (int i = 0; i <= static_cast<int>(frame::kLastFileOperation); ++i) {
    std::string name = frame::operationName(static_cast<FileOperation>(i));
    EXPECT_NE(name, "?");
    EXPECT_TRUE(names.insert(name).second) << name;
  }
}

}  // namespace
