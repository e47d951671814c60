#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/files/path_parts.h"
#include "frame/watch/watch_events.h"

namespace frame {
namespace {

// What is told of a folder: a save in place ends with the writer's close,
// a save by rename with the rename; a removal is whole at once.
constexpr std::uint32_t kEnds =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
constexpr std::uint32_t kChanges = IN_MODIFY | IN_CREATE;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::uint32_t kMask = kEnds | kChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// How often a folder removed is looked for again.
constexpr std::int64_t kFolderLookMs = 250;

// File systems whose files may change where this system sees nothing of
// it: network shares, and FUSE (sshfs and the like).
bool toldOfEverySave(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
      return false;
    default:
      return true;
  }
}

bool sameFolder(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

class InotifyNotices : public FolderNotices {
 public:
  InotifyNotices() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) cwd_ = cwd;
  }
  ~InotifyNotices() override {
    if (fd_ >= 0) ::close(fd_);
  }
  InotifyNotices(const InotifyNotices&) = delete;
  InotifyNotices& operator=(const InotifyNotices&) = delete;

  bool follow(std::size_t file, const std::string& path) override {
    std::string folder = folderOf(path);
    if (folder.empty()) folder = ".";
    if (folder[0] != '/' && !cwd_.empty()) folder = cwd_ + "/" + folder;
    std::size_t at = 0;
    while (at < folders_.size() && folders_[at].path != folder) ++at;
    if (at == folders_.size()) {
      folders_.push_back({folder, -1});
      watch(folders_.back());
    }
    if (files_.size() <= file) files_.resize(file + 1);
    files_[file] = {at, nameOf(path)};
    return fd_ >= 0 && folders_[at].wd >= 0 && toldOfEverySave(folder);
  }

  // No key is told apart: a terminal brings a line's keys as it likes.
  Got wait(std::int64_t ms, bool input, char /*key*/) override {
    Got got;
    if (anyLost()) {
      ms = ms < 0 ? kFolderLookMs : std::min(ms, kFolderLookMs);
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int timeout = ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
    int ready = ::poll(fds, input ? 2 : 1, timeout);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) readNotices(got);
    got.input = input && ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    lookForLost(got);
    return got;
  }

  bool beingWritten(const std::string&) override { return false; }

  bool readInput(Console& /*console*/, LineSplitter& lines) override {
    char buffer[256];
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;  // the end of input, or input that cannot be read
    lines.add(buffer, static_cast<std::size_t>(got));
    return true;
  }

 private:
  struct Folder {
    std::string path;  // full
    int wd;            // -1 while it is not watched (removed)
    dev_t device = 0;  // the folder watched
    ino_t inode = 0;
  };
  struct File {
    std::size_t folder = 0;
    std::string name;
  };

  void watch(Folder& folder) const {
    folder.wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, folder.path.c_str(), kMask);
    struct stat st {};
    if (folder.wd >= 0 && ::stat(folder.path.c_str(), &st) == 0) {
      folder.device = st.st_dev;
      folder.inode = st.st_ino;
    }
  }
  // A folder removed while a process holds it (the working folder of
  // this one) is told of no removal of its own: a file of it removed is
  // when the folder's name is seen to lead elsewhere, or nowhere.
  void checkStillThere(Folder& folder) const {
    struct stat st {};
    if (::stat(folder.path.c_str(), &st) == 0 && st.st_dev == folder.device &&
        st.st_ino == folder.inode) {
      return;
    }
    ::inotify_rm_watch(fd_, folder.wd);
    folder.wd = -1;
  }
  bool anyLost() const {
    return fd_ >= 0 &&
           std::any_of(folders_.begin(), folders_.end(), [](const Folder& f) { return f.wd < 0; });
  }

  void touchFolder(std::size_t folder, bool ended, Got& got) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].folder == folder && !files_[i].name.empty()) {
        got.touched.push_back({i, ended, false});
      }
    }
  }

  void readNotices(Got& got) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;  // all read (EAGAIN), or a signal: the rest comes at the next wait
      for (const char* p = buffer; p < buffer + n;) {
        inotify_event event{};
        std::memcpy(&event, p, sizeof event);
        const char* name = p + sizeof(inotify_event);
        p += sizeof(inotify_event) + event.len;
        take(event, event.len > 0 ? name : "", got);
      }
    }
  }

  void take(const inotify_event& event, const char* name, Got& got) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {  // notices lost: any file may have changed
      for (std::size_t f = 0; f < folders_.size(); ++f) touchFolder(f, false, got);
      return;
    }
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (folders_[f].wd != event.wd) continue;
      if (*name == '\0' && (event.mask & kFolderGone) != 0) {
        if ((event.mask & IN_IGNORED) != 0) folders_[f].wd = -1;  // the kernel let it go
        touchFolder(f, true, got);
        continue;
      }
      bool ours = false;
      for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].folder == f && files_[i].name == name) {
          got.touched.push_back({i, (event.mask & kEnds) != 0, (event.mask & kChanges) != 0});
          ours = true;
        }
      }
      if (ours && (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) checkStillThere(folders_[f]);
    }
  }

  // A folder made again is watched again; the run's working folder, if it
  // was that folder, is taken again by its name.
  void lookForLost(Got& got) {
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (fd_ < 0 || folders_[f].wd >= 0) continue;
      watch(folders_[f]);
      if (folders_[f].wd < 0) continue;
      if (!cwd_.empty() && !sameFolder(".", cwd_.c_str())) {
        if (::chdir(cwd_.c_str()) != 0) continue;
      }
      touchFolder(f, true, got);
    }
  }

  int fd_;
  std::string cwd_;
  std::vector<Folder> folders_;
  std::vector<File> files_;
};

}  // namespace

std::unique_ptr<FolderNotices> systemNotices() { return std::make_unique<InotifyNotices>(); }

}  // namespace frame
