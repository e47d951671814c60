// The file layer on POSIX systems (Linux first): see os_file.h.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/diagnostic.h"
#include "frame/fault_injection.h"
#include "frame/file_names.h"
#include "frame/os_file.h"
#include "frame/os_file_internal.h"

namespace frame {

using os::checkFault;
using os::closeFd;
using os::errorIf;
using os::fail;
using os::pointsNowhere;
using os::seam;

int os::closeFd(int fd) { return ::close(fd); }

namespace {

using StatBuf = struct stat;
int statPath(const std::string& path, StatBuf* st) { return ::stat(path.c_str(), st); }
int statFd(int fd, StatBuf* st) { return ::fstat(fd, st); }
bool isRegular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool isDirectory(const StatBuf& st) { return S_ISDIR(st.st_mode); }

}  // namespace

PathKind pathKind(const std::string& path, int* error) {
  StatBuf st;
  int failure = path.empty() ? ENOENT : errorIf(statPath(path, &st) != 0);
  if (error) *error = failure;
  if (failure != 0) return PathKind::kMissing;
  if (isRegular(st)) return PathKind::kFile;
  if (isDirectory(st)) return PathKind::kDirectory;
  return PathKind::kOther;
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    int error = seam(errorIf(::lstat(current.c_str(), &st) != 0), FileOperation::kLookUp, current);
    if (error != 0) {
      // A link that leads to nothing; else the path itself, missing or
      // out of reach, which the open or create reports, naming the folder.
      if (current != path && error == ENOENT) pointsNowhere(path, current);
      if (error == ENOENT || error == ENOTDIR || error == EACCES) return current;
      fail(path, "cannot look at it", error);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    error = seam(errorIf(n < 0), FileOperation::kFollow, current);
    if (error != 0) fail(path, "cannot read the symbolic link", error);
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::size_t slash = current.find_last_of('/');
      target = (slash == std::string::npos ? "" : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  // No call failed: the chain is longer than the system would follow.
  throw Failure(path, "is a chain of more than 40 symbolic links");
}

TargetState targetState(const std::string& path) {
  TargetState state;
  struct stat st;
  int error = errorIf(::stat(path.c_str(), &st) != 0);
  error = seam(error, FileOperation::kLookUp, path);
  // Not there, or out of reach: the create says so, naming the folder.
  if (error == ENOENT || error == ENOTDIR || error == EACCES) return state;
  if (error != 0) fail(path, "cannot look at it", error);
  state.exists = true;
  state.folder = S_ISDIR(st.st_mode);
  state.readOnly = (st.st_mode & S_IWUSR) == 0;
  state.mode = static_cast<unsigned>(st.st_mode & 07777);
  return state;
}

File File::openForReading(const std::string& path) {
  int error = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  error = errorIf(fd < 0);
  error = seam(error, FileOperation::kOpen, path);
  if (error != 0) {
    if (fd >= 0) closeFd(fd);
    if (pathKind(path) == PathKind::kDirectory) {
      throw Failure::withError(path, "is a folder, not a file", error);
    }
    fail(path, "cannot open", error);
  }
  File file(fd, path);
  StatBuf st;
  if (statFd(fd, &st) != 0) fail(path, "cannot open", errorIf(true));
  if (isDirectory(st)) throw Failure(path, "is a folder, not a file");
  if (!isRegular(st)) throw Failure(path, "is not a regular file");
  // O_NONBLOCK only kept open() from hanging on a FIFO; reads block as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

std::optional<File> File::createNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = errorIf(fd < 0);
  error = seam(error, FileOperation::kCreate, path);
  if (error != 0 && fd >= 0) {
    closeFd(fd);
    removeFile(path);  // as if it had never been made
  }
  if (error == EEXIST) return std::nullopt;
  if (error != 0) fail(path, "cannot create", error);
  return File(fd, path);
}

std::optional<File> File::createTemporary(const std::string& path) {
#ifdef __linux__
  // Named later through /proc/self/fd where the kernel does not let a
  // process link a descriptor of its own directly: without /proc, a file
  // with no name could never be given one, so it is not made.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const std::string folder = folderOf(path);
    const std::string shown = folder.empty() ? "." : folder;
    int fd = ::open(shown.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    int error = seam(errorIf(fd < 0), FileOperation::kCreate, shown);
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
  return createNew(path);
}

bool File::keepAs(const std::string& name) {
  if (!unnamed_) return true;
  int error = 0;
#ifdef __linux__
  if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
    error = errno;
    // Linking a descriptor directly needs a privilege on most kernels
    // (ENOENT without it); the link of /proc/self/fd leads to the same file.
    if (error == ENOENT || error == EPERM) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      error =
          errorIf(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0);
    }
  }
#endif
  if (int injected = injectedFault(FileOperation::kName, name)) {
    if (error == 0) ::unlink(name.c_str());  // as if it had never been named
    error = injected;
  }
  if (error == EEXIST) return false;
  if (error != 0) fail(name, "cannot create", error);
  path_ = name;
  unnamed_ = false;
  return true;
}

std::size_t File::read(char* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    int error = seam(errorIf(got < 0), FileOperation::kRead, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot read", error);
    return static_cast<std::size_t>(got);
  }
}

void File::write(const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, data, n);
    int error = seam(errorIf(put < 0), FileOperation::kWrite, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot write", error);
    if (put == 0) fail(path_, "cannot write", ENOSPC);
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

void File::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
#ifdef __linux__
  // In the kernel first, as far as the test limit lets it (fault_injection.h).
  constexpr std::uint64_t kChunk = 8 << 20;
  std::uint64_t kernel = std::min(length, kernelCopyLimit());
  loff_t from = static_cast<loff_t>(offset);
  while (kernel > 0) {
    // The seam asks first here: a copy that happened cannot be taken back.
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
      error = errorIf(copied < 0);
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
        fail(source.path_, "cannot read", error);
      }
      fail(path_, "cannot write", error);
    }
    if (copied == 0) {
      changedWhileRead(source.path_);
    }
    // Start writing the copied range to disk now, so that the flush before
    // the replace has little left to wait for. Only a hint: sync() decides.
    off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= copied) ::sync_file_range(fd_, end - copied, copied, SYNC_FILE_RANGE_WRITE);
    kernel -= static_cast<std::uint64_t>(copied);
    length -= static_cast<std::uint64_t>(copied);
  }
  offset = static_cast<std::uint64_t>(from);
#endif
  if (length == 0) return;
  source.seek(offset);
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20)));
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    source.readExactly(buffer.data(), want);
    write(buffer.data(), want);
    length -= want;
  }
}

void File::sync() {
  int error = errorIf(::fsync(fd_) != 0);
  error = seam(error, FileOperation::kSync, path_);
  if (error != 0) fail(path_, "cannot flush to disk", error);
}

void File::setMode(unsigned mode) {
  int error =
      seam(errorIf(::fchmod(fd_, static_cast<mode_t>(mode)) != 0), FileOperation::kSetMode, path_);
  if (error != 0) fail(path_, "cannot set the mode", error);
}

std::uint64_t File::size() {
  StatBuf st;
  int error = seam(errorIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot read", error);
  return static_cast<std::uint64_t>(st.st_size);
}

void File::seek(std::uint64_t offset) {
  int error = errorIf(::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0);
  error = seam(error, FileOperation::kSeek, path_);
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

void syncFolder(const std::string& folder) {
  const std::string shown = folder.empty() ? "." : folder;
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = errorIf(fd < 0);
  if (fd >= 0) {
    error = errorIf(::fsync(fd) != 0);
    ::close(fd);
  }
  error = seam(error, FileOperation::kSyncFolder, shown);
  if (error != 0) fail(shown, "cannot flush to disk", error);
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder, int* error) {
  const std::string shown = folder.empty() ? "." : folder;
  std::vector<std::string> names;
  int failure = 0;
  DIR* dir = ::opendir(shown.c_str());
  failure = errorIf(dir == nullptr);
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
  failure = seam(failure, FileOperation::kList, shown);
  if (error != nullptr) *error = failure;
  if (failure != 0) return std::nullopt;
  return names;
}

}  // namespace frame
