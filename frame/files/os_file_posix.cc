// The file layer on POSIX systems (Linux first): see os_file.h.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "frame/base/diagnostic.h"
#include "frame/files/clone_range.h"
#include "frame/files/fault_injection.h"
#include "frame/files/link_owners.h"
#include "frame/files/os_file.h"
#include "frame/files/os_file_internal.h"
#include "frame/files/writeback.h"

namespace frame {

using os::checkFault;
using os::closeFd;
using os::errnoIf;
using os::fail;
using os::injectedOr;
using os::pointsNowhere;

int os::closeFd(int fd) { return ::close(fd); }

namespace {

using StatBuf = struct stat;
int statPath(const std::string& path, StatBuf* st) { return ::stat(path.c_str(), st); }
int statFd(int fd, StatBuf* st) { return ::fstat(fd, st); }
bool isRegular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool isDirectory(const StatBuf& st) { return S_ISDIR(st.st_mode); }
// The inode's change time in nanoseconds: any write, truncation or change
// of its names moves it, and no program can set it back.
std::int64_t changeTime(const StatBuf& st) {
  return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}
FileId idOf(const StatBuf& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool isLink(const std::string& path) {
  StatBuf st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

PathKind pathKind(const std::string& path, int* error) {
  StatBuf st;
  int failure = path.empty() ? ENOENT : errnoIf(statPath(path, &st) != 0);
  if (error) *error = failure;
  if (failure != 0) return PathKind::kMissing;
  if (isRegular(st)) return PathKind::kFile;
  if (isDirectory(st)) return PathKind::kDirectory;
  return PathKind::kOther;
}

namespace {

// followLinks(); `end` gets the look at the file it leads to, which is no
// link, or nullopt when nothing is there (or it is out of reach).
std::string follow(const std::string& path, std::optional<StatBuf>* end) {
  if (end != nullptr) end->reset();
  std::string current = path;
  for (int hops = 0; hops <= 40; ++hops) {  // 40 links, and the file they lead to
    struct stat st;
    int error =
        injectedOr(errnoIf(::lstat(current.c_str(), &st) != 0), FileOperation::kLookUp, current);
    if (error != 0) {
      // A link that leads to nothing; else the path itself, missing or
      // out of reach, which the open or create reports, naming the folder.
      if (current != path && error == ENOENT) pointsNowhere(path, current);
      if (error == ENOENT || error == ENOTDIR || error == EACCES) return current;
      fail(path, "cannot look at it", error);
    }
    if (!S_ISLNK(st.st_mode)) {
      if (end != nullptr) *end = st;
      return current;
    }
    os::refuseForeignLink(path, current, static_cast<unsigned>(st.st_uid));
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    error = injectedOr(errnoIf(n < 0), FileOperation::kFollow, current);
    if (error != 0) fail(path, "cannot read the symbolic link", error);
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::size_t slash = current.find_last_of('/');
      if (slash != std::string::npos) target.insert(0, current, 0, slash + 1);
    }
    current = target;
  }
  // No call failed: the chain is longer than the system would follow.
  throw Failure(path, "is a chain of more than 40 symbolic links");
}

TargetState stateOf(const StatBuf& st) {
  TargetState state;
  state.exists = true;
  state.folder = S_ISDIR(st.st_mode);
  state.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  state.readOnly = (st.st_mode & S_IWUSR) == 0;
  return state;
}

}  // namespace

std::string followLinks(const std::string& path) { return follow(path, nullptr); }

// The look that found the file no link is what a stat of it would say: a
// stat follows links, and there are none left to follow.
std::string followLinks(const std::string& path, TargetState& state) {
  std::optional<StatBuf> end;
  std::string file = follow(path, &end);
  state = end ? stateOf(*end) : TargetState();
  return file;
}

std::string followLinks(const std::string& path, std::optional<FileId>& id) {
  std::optional<StatBuf> end;
  std::string file = follow(path, &end);
  id.reset();
  if (end) id = idOf(*end);
  return file;
}

TargetState targetState(const std::string& path) {
  struct stat st;
  int error = errnoIf(::stat(path.c_str(), &st) != 0);
  error = injectedOr(error, FileOperation::kLookUp, path);
  // Not there, or out of reach: the create says so, naming the folder.
  if (error == ENOENT || error == ENOTDIR || error == EACCES) return TargetState();
  if (error != 0) fail(path, "cannot look at it", error);
  return stateOf(st);
}

namespace {

// The size that the look of the open gave, as size() would have given it.
std::uint64_t sizeAtOpen(const StatBuf& st, const std::string& path) {
  if (int error = injectedOr(0, FileOperation::kSize, path)) fail(path, "cannot read", error);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

namespace {

// Throws unless the file open as `st` is the one the trusted way to `path`
// leads to (link_owners.h), `way` as a look before the open found it: a
// link of another user put on the way since would have led the open
// elsewhere. Looked at once more after the open, for a file saved (renamed
// into place) in between, which the way then leads to.
void holdToTrustedWay(const std::string& path, const std::optional<FileId>& way,
                      const StatBuf& st) {
  if (way && *way == idOf(st)) return;
  std::optional<FileId> now = os::trustedWay(path);
  if (now && *now == idOf(st)) return;
  throw Failure(path, "was replaced while it was opened: try again");
}

}  // namespace

File File::openForReading(const std::string& path, std::uint64_t* size) {
  // Before the open: a device behind a link of another user is not opened.
  const std::optional<FileId> way = os::trustedWay(path);
  int error = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  error = errnoIf(fd < 0);
  error = injectedOr(error, FileOperation::kOpen, path);
  if (error != 0) os::failToOpenForReading(path, fd, error);
  File file(fd, path);
  StatBuf st;
  if (statFd(fd, &st) != 0) fail(path, "cannot open", errnoIf(true));
  if (isDirectory(st)) throw Failure(path, "is a folder, not a file");
  if (!isRegular(st)) throw Failure(path, "is not a regular file");
  holdToTrustedWay(path, way, st);
  // O_NONBLOCK only kept open() from hanging on a FIFO, which is refused
  // above: the reads of a regular file do not heed it, so it may stay.
  file.id_ = idOf(st);
  file.opened_ = Opened{static_cast<std::uint64_t>(st.st_size), changeTime(st)};
  if (size != nullptr) *size = sizeAtOpen(st, path);
  return file;
}

File::Opened File::lookNow() {
  StatBuf st;
  int error = injectedOr(errnoIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot look at it", error);
  return Opened{static_cast<std::uint64_t>(st.st_size), changeTime(st)};
}

std::optional<File> File::createNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = errnoIf(fd < 0);
  error = injectedOr(error, FileOperation::kCreate, path);
  if (error != 0 && fd >= 0) {
    closeFd(fd);
    removeFile(path);  // as if it had never been made
  }
  if (error == EEXIST) return std::nullopt;
  if (error != 0) fail(path, "cannot create", error);
  return File(fd, path);
}

std::size_t File::read(char* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    int error = injectedOr(errnoIf(got < 0), FileOperation::kRead, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot read", error);
    return static_cast<std::size_t>(got);
  }
}

void File::write(const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, data, n);
    int error = injectedOr(errnoIf(put < 0), FileOperation::kWrite, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot write", error);
    if (put == 0) fail(path_, "cannot write", ENOSPC);
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

void File::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  // Whole blocks are shared with the source where the file system can
  // (clone_range.h), unless a test limits the kernel's part; the bytes
  // around them, and all of a range it refuses to share, are copied.
  // Where the file shares nothing (ext4, tmpfs), where this file stands
  // does not matter: it is not asked.
  const std::uint64_t block = length <= kernelCopyLimit() ? os::shareBlockSize(fd_) : 0;
  off_t written = block > 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  if (written >= 0) {
    auto at = static_cast<std::uint64_t>(written);
    os::WholeBlocks whole = os::wholeBlocks(offset, at, length, block);
    if (whole.bytes > 0) {
      copyFrom(source, offset, whole.head);
      offset += whole.head;
      length -= whole.head;
      int error = os::shareRange(source.fd_, offset, fd_, at + whole.head, whole.bytes);
      if (error == 0) {
        if (int injected = injectedOr(0, FileOperation::kWrite, path_))
          fail(path_, "cannot write", injected);
        seek(at + whole.head + whole.bytes);
        offset += whole.bytes;
        length -= whole.bytes;
      }
    }
  }
#ifdef __linux__
  // In the kernel first, as far as the test limit lets it (fault_injection.h).
  constexpr std::uint64_t kChunk = 8 << 20;
  std::uint64_t kernel = std::min(length, kernelCopyLimit());
  loff_t from = static_cast<loff_t>(offset);
  // A large copy is written out to disk while it goes on (writeback.h); a
  // small one is left to the flush.
  std::optional<os::Writeback> writeback;
  if (kernel > kChunk) {
    off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (start >= 0) writeback.emplace(fd_, static_cast<std::uint64_t>(start));
  }
  while (kernel > 0) {
    // Injected faults are asked first here: a copy that happened cannot be taken back.
    bool readFault = false;
    ssize_t copied = -1;
    int error = 0;
    if (int readError = injectedFault(FileOperation::kRead, source.path_)) {
      error = readError;
      readFault = true;
    } else if (int writeError = injectedFault(FileOperation::kWrite, path_)) {
      error = writeError;
    } else {
      copied = ::copy_file_range(source.fd_, &from, fd_, nullptr,
                                 static_cast<std::size_t>(std::min(kernel, kChunk)), 0);
      error = errnoIf(copied < 0);
    }
    if (error != 0) {
      if (error == EINTR) continue;
      // Not between these two files (another file system, an old kernel):
      // the buffered copy below does the rest.
      if (!readFault && (error == EXDEV || error == ENOSYS || error == EINVAL ||
                         error == EOPNOTSUPP || error == ENOTSUP)) {
        break;
      }
      // The kernel does not say which file failed: one that cannot be read
      // where the copy stands is the source.
      char probe;
      if (readFault || ::pread(source.fd_, &probe, 1, from) < 0) {
        os::asCopySource([&] { fail(source.path_, "cannot read", error); });
      }
      fail(path_, "cannot write", error);
    }
    if (copied == 0) {
      os::asCopySource([&] { changedWhileRead(source.path_); });
    }
    if (writeback) {
      off_t end = ::lseek(fd_, 0, SEEK_CUR);
      if (end >= 0) writeback->writtenUpTo(static_cast<std::uint64_t>(end));
    }
    kernel -= static_cast<std::uint64_t>(copied);
    length -= static_cast<std::uint64_t>(copied);
  }
  offset = static_cast<std::uint64_t>(from);
#endif
  copyThroughBuffer(source, offset, length);
}

void File::sync() {
  int error = errnoIf(::fsync(fd_) != 0);
  error = injectedOr(error, FileOperation::kSync, path_);
  if (error != 0) fail(path_, "cannot flush to disk", error);
}

void File::setMode(unsigned mode) {
  int error = injectedOr(errnoIf(::fchmod(fd_, static_cast<mode_t>(mode)) != 0),
                         FileOperation::kSetMode, path_);
  // A file system without modes (FAT on a memory stick, some FUSE and
  // network mounts) has none to keep: the file goes on without them. This
  // file was made by this run, so EPERM can only mean that, too.
  if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM) return;
  if (error != 0) fail(path_, "cannot set the mode", error);
}

unsigned File::mode() {
  StatBuf st;
  int error = injectedOr(errnoIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot look at it", error);
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::uint64_t File::size() {
  StatBuf st;
  int error = injectedOr(errnoIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot read", error);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t File::readFullyAt(std::uint64_t offset, char* buffer, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    ssize_t got = ::pread(fd_, buffer + total, n - total, static_cast<off_t>(offset + total));
    int error = injectedOr(errnoIf(got < 0), FileOperation::kRead, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot read", error);
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void File::seek(std::uint64_t offset) {
  int error = errnoIf(::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0);
  error = injectedOr(error, FileOperation::kSeek, path_);
  if (error != 0) fail(path_, "cannot read", error);
}

void replaceFile(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot replace");
  if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot replace", errno);
}

void moveToNewName(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot create");
  // A hard link is made only where the name is free; the temporary then goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    removeFile(from);
    return;
  }
  int error = errno;
  if (error == EEXIST) throw Failure::withError(to, "exists already; it is left as it was", error);
  if (error != EPERM && error != ENOTSUP) fail(to, "cannot create", error);
  // A file system without hard links (FAT on a memory stick): test, then move.
  if (pathKind(to) != PathKind::kMissing) {
    throw Failure::withError(to, "exists already; it is left as it was", EEXIST);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot create", errno);
}

void removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::optional<std::vector<std::string>> listFolder(const std::string& folder, int* error) {
  const std::string shown = folder.empty() ? "." : folder;
  std::vector<std::string> names;
  int failure = 0;
  DIR* dir = ::opendir(shown.c_str());
  failure = errnoIf(dir == nullptr);
  if (dir != nullptr) {
    for (;;) {
      errno = 0;  // readdir() says nothing else of an end, and sets it for a failure
      dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        failure = errno;  // cut short, or 0 at the end
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
  }
  failure = injectedOr(failure, FileOperation::kList, shown);
  if (error != nullptr) *error = failure;
  if (failure != 0) return std::nullopt;
  return names;
}

FileId File::id() {
  // Known from the look of the open where there was one; asked of the hook
  // all the same, as a look now would be.
  StatBuf st;
  int error = id_ ? 0 : errnoIf(statFd(fd_, &st) != 0);
  error = injectedOr(error, FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot look at it", error);
  if (!id_) id_ = idOf(st);
  return *id_;
}

Folder Folder::open(const std::string& path) {
  const std::string shown = path.empty() ? "." : path;
  Folder folder;
  folder.path_ = path;
  // Every step of a replace is made in this folder: reached through a link
  // of another user, it would be a folder of the runner's elsewhere.
  const std::optional<FileId> way = os::trustedWay(shown);
  folder.fd_ = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = injectedOr(errnoIf(folder.fd_ < 0), FileOperation::kHoldFolder, shown);
  if (error != 0) fail(shown, "cannot open the folder", error);
  StatBuf st;
  if (statFd(folder.fd_, &st) != 0) fail(shown, "cannot open the folder", errnoIf(true));
  holdToTrustedWay(shown, way, st);
  folder.id_ = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return folder;
}

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), id_(other.id_), fd_(other.fd_) {
  other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    id_ = other.id_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Entry Folder::entry(const std::string& name) const {
  Entry e;
  struct stat st;
  int error = errnoIf(::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0);
  error = injectedOr(error, FileOperation::kLookUp, pathOf(name));
  if (error == ENOENT) return e;
  if (error != 0) fail(pathOf(name), "cannot look at it", error);
  e.kind = S_ISREG(st.st_mode)   ? PathKind::kFile
           : S_ISDIR(st.st_mode) ? PathKind::kDirectory
                                 : PathKind::kOther;
  e.link = S_ISLNK(st.st_mode);
  e.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  e.owner = static_cast<unsigned>(st.st_uid);
  e.mode = static_cast<unsigned>(st.st_mode & 07777);
  e.readOnly = (st.st_mode & S_IWUSR) == 0;
  return e;
}

File Folder::openForReading(const std::string& name) const {
  const std::string path = pathOf(name);
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  int error = injectedOr(errnoIf(fd < 0), FileOperation::kOpen, path);
  if (error != 0) {
    if (fd >= 0) closeFd(fd);
    fail(path, "cannot open", error);
  }
  File file(fd, path);
  StatBuf st;
  if (statFd(fd, &st) != 0) fail(path, "cannot open", errnoIf(true));
  if (!isRegular(st)) throw Failure(path, "is not a regular file");
  file.id_ = idOf(st);  // O_NONBLOCK stays, as above
  return file;
}

std::optional<std::vector<std::string>> Folder::list(int* error) const {
  return listFolder(path_, error);
}

std::optional<File> Folder::createTemporary(const std::string& name) const {
  const std::string path = pathOf(name);
#ifdef __linux__
  // Named later through /proc/self/fd where the kernel does not let a
  // process link a descriptor of its own directly: without /proc, a file
  // with no name could never be given one, so it is not made.
  if (::access("/proc/self/fd", X_OK) == 0) {
    int fd = ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    int error = injectedOr(errnoIf(fd < 0), FileOperation::kCreate, path_.empty() ? "." : path_);
    if (error == 0) {
      File file(fd, path);
      file.unnamed_ = true;
      return file;
    }
    if (fd >= 0) closeFd(fd);
    // A file system without unnamed files says EOPNOTSUPP; a kernel older
    // than them takes the flag for O_DIRECTORY alone (EISDIR), or refuses
    // it (EINVAL). Anything else is the folder's own failure.
    if (error != EOPNOTSUPP && error != ENOTSUP && error != EISDIR && error != EINVAL) {
      fail(path, "cannot create", error);
    }
  }
#endif
  int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  int error = injectedOr(errnoIf(fd < 0), FileOperation::kCreate, path);
  if (error != 0 && fd >= 0) {
    closeFd(fd);
    ::unlinkat(fd_, name.c_str(), 0);  // as if it had never been made
  }
  if (error == EEXIST) return std::nullopt;
  if (error != 0) fail(path, "cannot create", error);
  return File(fd, path);
}

bool Folder::nameFile(File& file, const std::string& name) const {
  if (!file.unnamed_) return true;
  const std::string path = pathOf(name);
  int error = 0;
#ifdef __linux__
  if (::linkat(file.fd_, "", fd_, name.c_str(), AT_EMPTY_PATH) != 0) {
    error = errno;
    // Linking a descriptor directly needs a privilege on most kernels
    // (ENOENT without it); the link of /proc/self/fd leads to the same file.
    if (error == ENOENT || error == EPERM) {
      const std::string self = "/proc/self/fd/" + std::to_string(file.fd_);
      error = errnoIf(::linkat(AT_FDCWD, self.c_str(), fd_, name.c_str(), AT_SYMLINK_FOLLOW) != 0);
    }
  }
#endif
  if (int injected = injectedFault(FileOperation::kName, path)) {
    if (error == 0) ::unlinkat(fd_, name.c_str(), 0);  // as if it had never been named
    error = injected;
  }
  if (error == EEXIST) return false;
  if (error != 0) fail(path, "cannot create", error);
  file.path_ = path;
  file.unnamed_ = false;
  return true;
}

bool Folder::link(const std::string& from, const std::string& to) const {
  // Without AT_SYMLINK_FOLLOW: a name that became a link since it was
  // looked at gives a link, which the identity check then refuses.
  int error = errnoIf(::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0);
  if (int injected = injectedFault(FileOperation::kLink, pathOf(to))) {
    if (error == 0) ::unlinkat(fd_, to.c_str(), 0);  // as if it had never been made
    error = injected;
  }
  if (error == 0) return true;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
      error == EXDEV) {
    return false;
  }
  throw Failure::withError(pathOf(to), "cannot link: " + systemReason(error), error);
}

void Folder::replace(const std::string& from, const std::string& to) const {
  checkFault(FileOperation::kReplace, pathOf(to), "cannot replace");
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0)
    fail(pathOf(to), "cannot replace", errno);
}

bool Folder::exchange(const std::string& from, const std::string& to) const {
  checkFault(FileOperation::kReplace, pathOf(to), "cannot replace");
#ifdef RENAME_EXCHANGE
  if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_EXCHANGE) == 0) return true;
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) {
    fail(pathOf(to), "cannot replace", error);
  }
#endif
  (void)from;
  (void)to;
  return false;
}

void Folder::moveToNewName(const std::string& from, const std::string& to) const {
  const std::string path = pathOf(to);
  checkFault(FileOperation::kReplace, path, "cannot create");
  auto exists = [&] {
    throw Failure::withError(path, "exists already; it is left as it was", EEXIST);
  };
#ifdef RENAME_NOREPLACE
  if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EEXIST) exists();
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) {
    fail(path, "cannot create", error);
  }
#endif
  // A file system without that rename: a hard link is made only where the
  // name is free; the temporary then goes.
  if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
    ::unlinkat(fd_, from.c_str(), 0);
    return;
  }
  int linkError = errno;
  if (linkError == EEXIST) exists();
  if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP) {
    fail(path, "cannot create", linkError);
  }
  // Nor hard links (FAT on a memory stick): look, then move. Anything but
  // a look that finds the name free (a file there, or a look that failed)
  // leaves it alone.
  struct stat st;
  int look = errnoIf(::fstatat(fd_, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0);
  look = injectedOr(look, FileOperation::kLookUp, path);
  if (look == 0) exists();
  if (look != ENOENT) fail(path, "cannot create", look);
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) fail(path, "cannot create", errno);
}

int Folder::remove(const std::string& name) const noexcept {
  // Injected faults are asked first, of a file that is there: a removal that failed
  // leaves the file, as a real failure would.
  struct stat st;
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return 0;
  try {
    if (int injected = injectedFault(FileOperation::kRemove, pathOf(name))) return injected;
  } catch (...) {
  }
  int error = errnoIf(::unlinkat(fd_, name.c_str(), 0) != 0);
  return error == ENOENT ? 0 : error;
}

void Folder::sync() const {
  const std::string shown = path_.empty() ? "." : path_;
  int error = injectedOr(errnoIf(::fsync(fd_) != 0), FileOperation::kSyncFolder, shown);
  if (error != 0) fail(shown, "cannot flush to disk", error);
}

}  // namespace frame
