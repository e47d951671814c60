#include "tests/fat_like_mount.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/e2e_support.h"

namespace {

const std::string kFileSystem = std::string(SOURCE_DIR) + "/tests/fat_like_fs.py";

// The first of `names` that can be run, from PATH or the usual folders;
// empty if none can.
std::string findProgram(const std::vector<std::string>& names) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) {
      if (!folder.empty()) folders.push_back(folder);
    }
  }
  for (const char* usual : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) folders.push_back(usual);
  for (const std::string& name : names) {
    for (const std::string& folder : folders) {
      std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

}  // namespace

FatLikeMount::FatLikeMount(const Scratch& s, const std::string& backing,
                           const std::string& mountPoint, const std::string& chmodError,
                           const std::vector<std::string>& options)
    : s_(s), mountPoint_(s.path(mountPoint)) {
  if (::geteuid() != 0) {
    why_ = "mounting a FUSE file system needs root here";
    return;
  }
  int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) {
    why_ = std::string("FUSE is not available: /dev/fuse: ") + std::strerror(errno);
    return;
  }
  ::close(fuse);
  fusermount_ = findProgram({"fusermount", "fusermount3"});
  if (fusermount_.empty()) {
    why_ = "no fusermount or fusermount3 here (Debian's fuse3)";
    return;
  }
  // Debian's python3 first: another one earlier on PATH may lack fusepy.
  std::string python;
  for (const std::string& candidate : {std::string("/usr/bin/python3"), findProgram({"python3"})}) {
    if (!candidate.empty() && s.run(candidate, {kFileSystem, "--probe"}).status == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) {
    why_ = "no python3 with the fuse module here (Debian's python3-fusepy)";
    return;
  }
  s.makeFolder(backing);
  s.makeFolder(mountPoint);
  // The file system says "mounted" on a pipe of its own once it serves
  // requests; the pipe closes without it when the mount fails.
  int ready[2];
  if (::pipe(ready) != 0) {
    why_ = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  SpawnOptions o;
  o.dir = s.path("");
  o.err = s.path("fs.err");
  std::vector<std::string> args = {kFileSystem,      "--ready-fd", std::to_string(ready[1]),
                                   "--chmod-error",  chmodError,   "--log",
                                   s.path("fs.log"), "--parent",   std::to_string(::getpid())};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(s.path(backing));
  args.push_back(mountPoint_);
  pid_ = spawn(python, args, o);
  ::close(ready[1]);
  std::string said;
  pollfd p{ready[0], POLLIN, 0};
  // A guard against a mount that hangs, not a measure of speed.
  while (said.find('\n') == std::string::npos && ::poll(&p, 1, 60 * 1000) == 1) {
    char c[64];
    ssize_t got = ::read(ready[0], c, sizeof c);
    if (got <= 0) break;
    said.append(c, static_cast<std::size_t>(got));
  }
  ::close(ready[0]);
  mounted_ = said == "mounted\n";
  if (!mounted_) {
    unmount();
    why_ = "cannot mount the FAT-like file system: " + s.read("fs.err");
  }
}

std::string FatLikeMount::log() const { return s_.exists("fs.log") ? s_.read("fs.log") : ""; }

void FatLikeMount::unmount() {
  if (pid_ < 0) return;
  // A start that failed may have mounted all the same.
  if (!mounted_ || s_.run(fusermount_, {"-u", mountPoint_}).status != 0) {
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  mounted_ = false;
  ::kill(pid_, SIGKILL);
  waitFor(pid_);
  pid_ = -1;
}
