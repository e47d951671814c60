#include "frame/os_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/diagnostic.h"
#include "frame/fault_injection.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "frame/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace frame {
namespace {

[[noreturn]] void fail(const std::string& path, const char* action, int error) {
  throw Failure(path, std::string(action) + ": " + systemReason(error));
}

int closeFd(int fd) {
#ifdef _WIN32
  return _close(fd);
#else
  return ::close(fd);
#endif
}

// Fails `operation` now if a test asks for it, for the calls that cannot be
// undone (see fault_injection.h).
void checkFault(FileOperation operation, const std::string& path, const char* action) {
  if (int error = injectedFault(operation, path)) fail(path, action, error);
}

// The result of a real call as the seam leaves it: `failed` stays or becomes
// true, with errno set to the injected error (see fault_injection.h).
bool seam(bool failed, FileOperation operation, const std::string& path) {
  if (int error = injectedFault(operation, path)) {
    errno = error;
    return true;
  }
  return failed;
}

#ifdef _WIN32
using StatBuf = struct _stat64;
int statPath(const std::string& path, StatBuf* st) { return _wstat64(toWide(path).c_str(), st); }
int statFd(int fd, StatBuf* st) { return _fstat64(fd, st); }
bool isRegular(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool isDirectory(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
#else
using StatBuf = struct stat;
int statPath(const std::string& path, StatBuf* st) { return ::stat(path.c_str(), st); }
int statFd(int fd, StatBuf* st) { return ::fstat(fd, st); }
bool isRegular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool isDirectory(const StatBuf& st) { return S_ISDIR(st.st_mode); }
#endif

#ifdef _WIN32
std::string windowsReason(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string reason = n > 0 ? fromWide(std::wstring(text, n)) : "";
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) return "windows error " + std::to_string(error);
  if (reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}
#endif

}  // namespace

void changedWhileRead(const std::string& path) {
  throw Failure(path, "changed while it was read; try again when nothing writes it");
}

std::string systemReason(int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = reason[0] - 'A' + 'a';
  return reason;
}

PathKind pathKind(const std::string& path) {
  StatBuf st;
  if (path.empty() || statPath(path, &st) != 0) return PathKind::kMissing;
  if (isRegular(st)) return PathKind::kFile;
  if (isDirectory(st)) return PathKind::kDirectory;
  return PathKind::kOther;
}

std::string followLinks(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      if (current != path && errno == ENOENT && pathKind(current) == PathKind::kMissing) {
        throw Failure(path, "is a symbolic link to '" + current + "', which does not exist");
      }
      return current;
    }
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0) fail(path, "cannot read the symbolic link", errno);
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::size_t slash = current.find_last_of('/');
      target = (slash == std::string::npos ? "" : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  throw Failure(path, "is a chain of more than 40 symbolic links");
#endif
}

TargetState targetState(const std::string& path) {
  TargetState state;
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return state;
  state.exists = true;
  state.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.readOnly = (st.st_mode & S_IWUSR) == 0;
  state.mode = static_cast<unsigned>(st.st_mode & 07777);
#endif
  return state;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) closeFd(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) closeFd(fd_);
}

#ifdef _WIN32
namespace {

// Opens `path` for reading, sharing it with every other reader and writer.
// A file that another program holds without sharing (the game, an editor)
// is tried again for about two seconds, as a replace is. Returns the C
// runtime's descriptor, or -1 with errno set.
int openShared(const std::string& path) {
  std::wstring wide = toWide(path);
  for (int attempt = 0;; ++attempt) {
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
      if (fd < 0) CloseHandle(handle);
      return fd;
    }
    DWORD error = GetLastError();
    bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (busy && attempt < 40) {
      Sleep(50);
      continue;
    }
    if (busy)
      throw Failure(path, "cannot open: it is in use by another program (is the game running?)");
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
            : error == ERROR_ACCESS_DENIED                                 ? EACCES
                                                                           : EIO;
    if (errno == EIO) throw Failure(path, "cannot open: " + windowsReason(error));
    return -1;
  }
}

}  // namespace
#endif

File File::openForReading(const std::string& path) {
#ifdef _WIN32
  int fd = openShared(path);
#else
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
#endif
  if (seam(fd < 0, FileOperation::kOpen, path) && fd >= 0) {
    int error = errno;
    closeFd(fd);
    fd = -1;
    errno = error;
  }
  if (fd < 0) {
    int error = errno;
    if (pathKind(path) == PathKind::kDirectory) throw Failure(path, "is a folder, not a file");
    fail(path, "cannot open", error);
  }
  File file(fd, path);
  StatBuf st;
  if (statFd(fd, &st) != 0) fail(path, "cannot open", errno);
  if (isDirectory(st)) throw Failure(path, "is a folder, not a file");
  if (!isRegular(st)) throw Failure(path, "is not a regular file");
#ifndef _WIN32
  // O_NONBLOCK only kept open() from hanging on a FIFO; reads block as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  return file;
}

std::optional<File> File::createNew(const std::string& path) {
#ifdef _WIN32
  // Shared for deletion, so that a run stopped by Ctrl-C can remove it
  // while it is still open (temporary_files.h).
  int fd = -1;
  HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                              ? EACCES
            : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
                                                                        : EIO;
  } else {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
  }
#else
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  if (seam(fd < 0, FileOperation::kCreate, path) && fd >= 0) {
    int error = errno;
    closeFd(fd);
    removeFile(path);  // as if it had never been made
    fd = -1;
    errno = error;
  }
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    fail(path, "cannot create", errno);
  }
  return File(fd, path);
}

std::size_t File::read(char* buffer, std::size_t n) {
  for (;;) {
#ifdef _WIN32
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int got = _read(fd_, buffer, chunk);
#else
    ssize_t got = ::read(fd_, buffer, n);
#endif
    if (seam(got < 0, FileOperation::kRead, path_)) {
      if (errno == EINTR) continue;
      fail(path_, "cannot read", errno);
    }
    return static_cast<std::size_t>(got);
  }
}

std::size_t File::readFully(char* buffer, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    std::size_t got = read(buffer + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void File::readExactly(char* buffer, std::size_t n) {
  if (readFully(buffer, n) != n) changedWhileRead(path_);
}

void File::write(const char* data, std::size_t n) {
  while (n > 0) {
#ifdef _WIN32
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int put = _write(fd_, data, chunk);
#else
    ssize_t put = ::write(fd_, data, n);
#endif
    if (seam(put < 0, FileOperation::kWrite, path_)) {
      if (errno == EINTR) continue;
      fail(path_, "cannot write", errno);
    }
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
    if (int readError = injectedFault(FileOperation::kRead, source.path_)) {
      errno = readError;
      readFault = true;
    } else if (int writeError = injectedFault(FileOperation::kWrite, path_)) {
      errno = writeError;
    } else {
      copied = ::copy_file_range(source.fd_, &from, fd_, nullptr,
                                 static_cast<std::size_t>(std::min(kernel, kChunk)), 0);
    }
    if (copied < 0) {
      int error = errno;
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
#ifdef _WIN32
  bool failed = _commit(fd_) != 0;
#else
  bool failed = ::fsync(fd_) != 0;
#endif
  if (seam(failed, FileOperation::kSync, path_)) fail(path_, "cannot flush to disk", errno);
}

void File::close() {
  int fd = fd_;
  fd_ = -1;
  // EINTR leaves the descriptor closed on Linux: nothing is lost then.
  bool failed = closeFd(fd) != 0 && errno != EINTR;
  if (seam(failed, FileOperation::kClose, path_)) fail(path_, "cannot close", errno);
}

void File::setMode(unsigned mode) {
#ifdef _WIN32
  (void)mode;
#else
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) fail(path_, "cannot set the mode", errno);
#endif
}

std::uint64_t File::size() {
  StatBuf st;
  if (seam(statFd(fd_, &st) != 0, FileOperation::kSize, path_)) fail(path_, "cannot read", errno);
  return static_cast<std::uint64_t>(st.st_size);
}

void File::seek(std::uint64_t offset) {
#ifdef _WIN32
  bool failed = _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0;
#else
  bool failed = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0;
#endif
  if (seam(failed, FileOperation::kSeek, path_)) fail(path_, "cannot read", errno);
}

void replaceFile(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot replace");
#ifdef _WIN32
  std::wstring wfrom = toWide(from), wto = toWide(to);
  // Another program (an editor, a virus scanner, the game) may hold the old
  // file open for a moment; give it up to about two seconds.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(wfrom.c_str(), wto.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return;
    }
    DWORD error = GetLastError();
    bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                error == ERROR_ACCESS_DENIED;
    if (!busy || attempt >= 40) {
      if (pathKind(to) == PathKind::kDirectory) throw Failure(to, "cannot replace: is a folder");
      if (error == ERROR_ACCESS_DENIED) {
        throw Failure(to, "cannot replace: " + windowsReason(error) +
                              " (is the file read-only, or open in another program?)");
      }
      if (busy) throw Failure(to, "cannot replace: the file is in use by another program");
      throw Failure(to, "cannot replace: " + windowsReason(error));
    }
    Sleep(50);
  }
#else
  if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot replace", errno);
#endif
}

void moveToNewName(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot create");
#ifdef _WIN32
  if (MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    throw Failure(to, "exists already; it is left as it was");
  }
  throw Failure(to, "cannot create: " + windowsReason(error));
#else
  // A hard link is made only where the name is free; the temporary then goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    removeFile(from);
    return;
  }
  int error = errno;
  if (error == EEXIST) throw Failure(to, "exists already; it is left as it was");
  if (error != EPERM && error != ENOTSUP) fail(to, "cannot create", error);
  // A file system without hard links (FAT on a memory stick): test, then move.
  if (pathKind(to) != PathKind::kMissing) throw Failure(to, "exists already; it is left as it was");
  if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot create", errno);
#endif
}

void removeFile(const std::string& path) noexcept {
#ifdef _WIN32
  _wunlink(toWide(path).c_str());
#else
  ::unlink(path.c_str());
#endif
}

void syncFolder(const std::string& folder) {
  const std::string shown = folder.empty() ? "." : folder;
#ifdef _WIN32
  bool failed = false;
#else
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool failed = fd < 0 || ::fsync(fd) != 0;
  int error = errno;
  if (fd >= 0) ::close(fd);
  errno = error;
#endif
  if (seam(failed, FileOperation::kSyncFolder, shown)) fail(shown, "cannot flush to disk", errno);
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
  const std::string shown = folder.empty() ? "." : folder;
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((toWide(shown) + L"\\*").c_str(), &entry);
  bool failed = find == INVALID_HANDLE_VALUE;
  if (!failed) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::optional<std::string> utf8 = fromWideIfValid(name);
      if (utf8) names.push_back(*utf8);  // a name no UTF-8 can spell is no name a user typed
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
#else
  DIR* dir = ::opendir(shown.c_str());
  bool failed = dir == nullptr;
  if (!failed) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
  }
#endif
  if (seam(failed, FileOperation::kList, shown)) return std::nullopt;
  return names;
}

}  // namespace frame
