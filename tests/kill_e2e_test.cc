// The real program stopped from outside in the middle of a large write: by
// SIGKILL, which no handler sees, and by SIGINT, SIGTERM and SIGHUP, which
// the program's handler must pass on by ending as the signal would. Each
// time the old file is whole and no temporary file is left; a run that
// ignores SIGHUP from its start (nohup) goes on and writes the file.
//
// The program is caught while the new file is being written: it is
// stopped (SIGSTOP) once its new file holds part of the contents, looked
// at, and only then given the signal.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

constexpr std::size_t kTail = 200u << 20;  // long enough to be caught in the middle of its copy

std::string bigCam() {
  std::string bytes = le32({1});
  bytes.resize(4 + 36 + kTail, '\x5A');
  return bytes;
}

// Whether the file system of `folder` makes files with no name (O_TMPFILE):
// then a run must never show a temporary in the folder at all.
bool hasUnnamedFiles(const std::string& folder) {
#ifdef O_TMPFILE
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#else
  (void)folder;
  return false;
#endif
}

pid_t start(const Scratch& s, const std::string& exe, const std::vector<std::string>& args,
            bool ignoreHangUp) {
  SpawnOptions o;
  o.dir = s.path("");
  // As a terminal starts it, whatever this test was started with (a
  // background job ignores SIGINT); or as nohup does.
  o.defaultSignals = true;
  o.ignoreHangUp = ignoreHangUp;
  pid_t pid = spawn(exe, args, o);
  return pid;
}

// The size of the temporary file that `pid` holds open in `folder` (not
// `known`, the old file), or -1 while it has none: the new file, named or
// not (/proc shows an unnamed one as "folder/#inode (deleted)").
long long newFileSize(pid_t pid, const std::string& folder, const std::string& known) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return -1;
  long long size = -1;
  while (dirent* entry = readdir(dir)) {
    std::string fd = fds + "/" + entry->d_name;
    char link[PATH_MAX];
    ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    std::string to(link, static_cast<std::size_t>(n));
    bool temporary =
        to.find("/.oq-") != std::string::npos || to.find(" (deleted)") != std::string::npos;
    if (to.rfind(folder, 0) != 0 || to == known || !temporary) continue;
    struct stat st;
    if (stat(fd.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = st.st_size;
  }
  closedir(dir);
  return size;
}

// Stops `pid` once its new file holds some of its contents, but not all;
// false if the run ended or finished its write before it could be caught.
bool stopMidWrite(pid_t pid, const Scratch& s, const std::string& old) {
  const std::string folder = s.path("");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    long long size = newFileSize(pid, folder, s.path(old));
    if (size > 0) {
      kill(pid, SIGSTOP);
      int status = 0;
      if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
      size = newFileSize(pid, folder, s.path(old));
      return size > 0 && static_cast<std::size_t>(size) < kTail;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;  // ended already
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

struct KillCase {
  int signal;
  bool ignoreHangUp;  // started under nohup
};

TEST(KillTest, ARunStoppedMidWriteLeavesTheOldFileWholeAndNoTemporary) {
  const std::string old = bigCam();
  for (const KillCase& c :
       {KillCase{SIGKILL, false}, KillCase{SIGINT, false}, KillCase{SIGTERM, false},
        KillCase{SIGHUP, false}, KillCase{SIGHUP, true}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignoreHangUp ? ", under nohup" : ""));
    Scratch s;
    s.write("t.ca_", camCount("1") + camBlock(1));
    s.write("t.cam", old);
    const bool unnamed = hasUnnamedFiles(s.path(""));
    pid_t pid = start(s, kQuarvel.exe, {"t.ca_"}, c.ignoreHangUp);
    ASSERT_GT(pid, 0);
    if (!stopMidWrite(pid, s, "t.cam")) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the run was not caught in the middle of its write";
    }
    if (unnamed) {
      // Nothing of the new file shows in the folder while it is written.
      EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
    }
    kill(pid, c.signal);
    kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.ignoreHangUp) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(s.read("t.cam").size(), old.size());
      EXPECT_NE(s.read("t.cam"), old);  // rewritten: its count and camera block
      EXPECT_EQ(s.entries(),
                (std::vector<std::string>{"t.ca_", "t.cam", "t.cam.bak", "t.cam.orig"}));
      continue;
    }
    // Ended by the signal itself: a handler that removed its files and
    // then returned would let the run go on, or end it some other way.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
    EXPECT_BYTES_EQ(s.read("t.cam"), old);
  }
}

}  // namespace
