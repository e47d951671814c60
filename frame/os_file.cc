#include "frame/os_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/diagnostic.h"
#include "frame/fault_injection.h"
#include "frame/file_names.h"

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
  throw Failure::withError(path, std::string(action) + ": " + systemReason(error), error);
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

// The error of a real call as the seam leaves it: `error` (0 for a call that
// succeeded), or the error a test injects (see fault_injection.h). Callers
// take errno into `error` before this runs, as the hook may change it.
int seam(int error, FileOperation operation, const std::string& path) {
  int injected = injectedFault(operation, path);
  return injected != 0 ? injected : error;
}

// errno as a failed call left it (EIO should it have left none), or 0 for
// a call that succeeded.
int errorIf(bool failed) { return !failed ? 0 : errno != 0 ? errno : EIO; }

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
// The errno value that stands for a Windows error code, as the C runtime
// maps them, and closer where it has a better one.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:  // a name Windows cannot spell names nothing there is
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Throws the failure of a Windows call: the system's own text, and the
// errno value that stands for it.
[[noreturn]] void failWindows(const std::string& path, const std::string& message, DWORD error) {
  throw Failure::withError(path, message, errnoOf(error));
}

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
  // No call failed: the file's length did not hold.
  throw Failure(path, "changed while it was read; try again when nothing writes it");
}

std::string systemReason(int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = reason[0] - 'A' + 'a';
  return reason;
}

PathKind pathKind(const std::string& path, int* error) {
#ifdef _WIN32
  // The C runtime's stat refuses a folder named as the folder part of a
  // path ends, with a separator behind it ("Tracks\\") or a bare drive ("C:",
  // its current folder); the system takes both.
  if (!path.empty() && (path.back() == '/' || path.back() == '\\' || path.back() == ':')) {
    DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    int failure = attributes == INVALID_FILE_ATTRIBUTES ? errnoOf(GetLastError()) : 0;
    if (error) *error = failure;
    if (failure != 0) return PathKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kOther;
  }
#endif
  StatBuf st;
  int failure = path.empty() ? ENOENT : errorIf(statPath(path, &st) != 0);
  if (error) *error = failure;
  if (failure != 0) return PathKind::kMissing;
  if (isRegular(st)) return PathKind::kFile;
  if (isDirectory(st)) return PathKind::kDirectory;
  return PathKind::kOther;
}

namespace {

[[noreturn]] void pointsNowhere(const std::string& path, const std::string& target) {
  throw Failure::withError(path, "is a symbolic link to '" + target + "', which does not exist",
                           ENOENT);
}

}  // namespace

#ifdef _WIN32
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The full path of what `path` opens, every link on the way followed, as
// the system resolves it ("\\?\C:\Games\Track7\track7.scr"); or the
// Windows error of the failure.
struct FinalPath {
  std::wstring path;
  DWORD error = 0;
};
FinalPath finalPath(const std::wstring& path) {
  FinalPath result;
  // No access asked for, and backup semantics: opens folders too, and a
  // file whatever sharing another program holds it with.
  HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    result.error = GetLastError();
    return result;
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      result.error = GetLastError();
      break;
    }
    if (n < buffer.size()) {
      result.path = buffer.substr(0, n);
      break;
    }
    buffer.resize(n);  // the size asked for, with its terminating NUL
  }
  CloseHandle(handle);
  return result;
}

// A final path as a user would write it: without the "\\?\" in front,
// where the path is short enough to work without it everywhere.
std::wstring plainPath(const std::wstring& path) {
  const std::wstring unc = L"\\\\?\\UNC\\", local = L"\\\\?\\";
  if (path.rfind(unc, 0) == 0) {
    std::wstring plain = L"\\\\" + path.substr(unc.size());
    return plain.size() < MAX_PATH ? plain : path;
  }
  if (path.rfind(local, 0) == 0 && path.size() - local.size() < MAX_PATH) {
    return path.substr(local.size());
  }
  return path;
}

// What the symbolic link `path` holds, as its maker wrote it, with the
// folder of the link in front of a relative one; nullopt for anything else
// and for a link that cannot be read.
std::optional<std::string> linkText(const std::string& path) {
  HANDLE handle = CreateFileW(toWide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<char> buffer(16 * 1024);  // MAXIMUM_REPARSE_DATA_BUFFER_SIZE
  DWORD got = 0;
  BOOL read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &got, nullptr);
  CloseHandle(handle);
  // The symbolic-link reparse data: its tag, lengths, the offsets and
  // lengths in bytes of the two names in the path buffer, its flags.
  struct Header {
    DWORD tag;
    WORD dataLength, reserved;
    WORD substituteOffset, substituteLength, printOffset, printLength;
    ULONG flags;
  };
  constexpr DWORD kSymlinkTag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
  constexpr ULONG kRelative = 1;             // SYMLINK_FLAG_RELATIVE
  if (!read || got < sizeof(Header)) return std::nullopt;
  Header header;
  std::memcpy(&header, buffer.data(), sizeof header);
  if (header.tag != kSymlinkTag) return std::nullopt;
  // The name for people if it has one, else the one the system follows.
  WORD offset = header.printLength > 0 ? header.printOffset : header.substituteOffset;
  WORD length = header.printLength > 0 ? header.printLength : header.substituteLength;
  if (sizeof(Header) + offset + length > got || length % 2 != 0) return std::nullopt;
  std::wstring text(length / 2, L'\0');
  std::memcpy(text.data(), buffer.data() + sizeof(Header) + offset, length);
  std::optional<std::string> utf8 = fromWideIfValid(text);
  if (!utf8) return std::nullopt;
  return (header.flags & kRelative) != 0 ? folderOf(path) + *utf8 : *utf8;
}

// True when `path` names an entry that cannot be opened because it leads
// nowhere: a symbolic link to a file that does not exist.
bool leadsNowhere(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;  // Windows' own link
  }
  // Wine follows the Unix links of its drives, but shows one that leads
  // nowhere in no listing and gives it no attributes. A look-up of its own
  // name tells it from nothing at all: that finds an entry, then no file
  // behind it (no more files, rather than file not found).
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(path.c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    return false;
  }
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace
#endif

std::string followLinks(const std::string& path) {
#ifdef _WIN32
  // Windows resolves a chain of links itself when it opens a file; the
  // final path of what opened is the file they lead to. It differs from
  // the folder's own final path with the name behind it only when the name
  // itself is a link (Wine shows a Unix link as a plain file, so the
  // attributes cannot tell).
  std::string name = nameOf(path);
  if (name.empty()) return path;
  std::wstring wide = toWide(path);
  FinalPath file = finalPath(wide);
  if (file.error == ERROR_FILE_NOT_FOUND || file.error == ERROR_PATH_NOT_FOUND) {
    if (!leadsNowhere(wide)) return path;  // nothing of that name: a new file
    if (std::optional<std::string> target = linkText(path)) pointsNowhere(path, *target);
    throw Failure::withError(path, "is a symbolic link to a file that does not exist", ENOENT);
  }
  if (file.error == ERROR_CANT_RESOLVE_FILENAME) {
    failWindows(path, "is a chain of symbolic links that does not end, or is too long to follow",
                file.error);
  }
  // Anything else that keeps it from being opened (access denied, a device)
  // the replace itself reports, naming it as given.
  if (file.error != 0) return path;
  std::string folder = folderOf(path);
  FinalPath where = finalPath(toWide(folder.empty() ? "." : folder));
  if (where.error != 0) return path;
  std::wstring expected = where.path;
  if (!expected.empty() && expected.back() != L'\\') expected += L'\\';
  expected += toWide(name);
  if (CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), file.path.c_str(),
                           static_cast<int>(file.path.size()), TRUE) == CSTR_EQUAL) {
    return path;
  }
  if (int error = injectedFault(FileOperation::kFollow, path)) {
    fail(path, "cannot read the symbolic link", error);
  }
  return fromWide(plainPath(file.path));
#else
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
#endif
}

TargetState targetState(const std::string& path) {
  TargetState state;
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  int error = attributes == INVALID_FILE_ATTRIBUTES ? errnoOf(GetLastError()) : 0;
#else
  struct stat st;
  int error = errorIf(::stat(path.c_str(), &st) != 0);
#endif
  error = seam(error, FileOperation::kLookUp, path);
  // Not there, or out of reach: the create says so, naming the folder.
  if (error == ENOENT || error == ENOTDIR || error == EACCES) return state;
  if (error != 0) fail(path, "cannot look at it", error);
  state.exists = true;
#ifdef _WIN32
  state.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  state.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
  state.folder = S_ISDIR(st.st_mode);
  state.readOnly = (st.st_mode & S_IWUSR) == 0;
  state.mode = static_cast<unsigned>(st.st_mode & 07777);
#endif
  return state;
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      unnamed_(other.unnamed_),
      vanishes_(other.vanishes_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) closeFd(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    unnamed_ = other.unnamed_;
    vanishes_ = other.vanishes_;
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
// runtime's descriptor, or -1 with `error` set to the errno value of a
// missing file or one that may not be read (a folder is one), which the
// caller tells apart; throws for the rest.
int openShared(const std::string& path, int& error) {
  std::wstring wide = toWide(path);
  for (int attempt = 0;; ++attempt) {
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
      if (fd < 0) {
        error = errorIf(true);
        CloseHandle(handle);
      }
      return fd;
    }
    DWORD code = GetLastError();
    bool busy = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    if (busy && attempt < 40) {
      Sleep(50);
      continue;
    }
    if (busy) {
      failWindows(path, "cannot open: it is in use by another program (is the game running?)",
                  code);
    }
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
        code != ERROR_ACCESS_DENIED) {
      failWindows(path, "cannot open: " + windowsReason(code), code);
    }
    error = errnoOf(code);
    return -1;
  }
}

}  // namespace
#endif

File File::openForReading(const std::string& path) {
  int error = 0;
#ifdef _WIN32
  int fd = openShared(path, error);
#else
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  error = errorIf(fd < 0);
#endif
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
#ifndef _WIN32
  // O_NONBLOCK only kept open() from hanging on a FIFO; reads block as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  return file;
}

#ifdef _WIN32
namespace {

// Marks the file of `fd` to be deleted when its last handle closes, or
// cancels that; false where the file system cannot.
bool setDeleteOnClose(int fd, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),
                                    FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace
#endif

std::optional<File> File::createNew(const std::string& path) {
#ifdef _WIN32
  // Shared for deletion, so that a run stopped by Ctrl-C can remove it
  // while it is still open (temporary_files.h); with the right to delete
  // it, so that createTemporary() can mark it to go when it is closed.
  int fd = -1;
  int error = 0;
  HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = errnoOf(GetLastError());
  } else {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      error = errorIf(true);
      CloseHandle(handle);
      removeFile(path);
    }
  }
#else
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = errorIf(fd < 0);
#endif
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
#ifdef _WIN32
  std::optional<File> file = createNew(path);
  // Closed by the system when the process ends, however it ends: the file
  // goes with it. A file system that cannot (some network shares) keeps a
  // named file, removed by the run itself. The mark is set one call after
  // the file is made and before its first byte: a run ended between the
  // two leaves an empty named file, which no later run reads.
  if (file && setDeleteOnClose(file->fd_, true)) file->vanishes_ = true;
  return file;
#else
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
#endif
}

bool File::keepAs(const std::string& name) {
#ifdef _WIN32
  (void)name;
  if (!vanishes_) return true;
  int error = setDeleteOnClose(fd_, false) ? 0 : errnoOf(GetLastError());
  if (int injected = injectedFault(FileOperation::kName, path_)) {
    if (error == 0) setDeleteOnClose(fd_, true);  // as if it had never been kept
    error = injected;
  }
  if (error != 0) fail(path_, "cannot create", error);
  vanishes_ = false;
  return true;
#else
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
#endif
}

std::size_t File::read(char* buffer, std::size_t n) {
  for (;;) {
#ifdef _WIN32
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int got = _read(fd_, buffer, chunk);
#else
    ssize_t got = ::read(fd_, buffer, n);
#endif
    int error = seam(errorIf(got < 0), FileOperation::kRead, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot read", error);
    return static_cast<std::size_t>(got);
  }
}

std::size_t File::readFully(char* buffer, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    // One read may bring less than asked: if 4 of 10 bytes come first, the next turn asks for the
    // other 6.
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
#ifdef _WIN32
  int error = errorIf(_commit(fd_) != 0);
#else
  int error = errorIf(::fsync(fd_) != 0);
#endif
  error = seam(error, FileOperation::kSync, path_);
  if (error != 0) fail(path_, "cannot flush to disk", error);
}

void File::close() {
  int fd = fd_;
  fd_ = -1;
  int error = errorIf(closeFd(fd) != 0);
  // EINTR leaves the descriptor closed on Linux: nothing is lost then.
  if (error == EINTR) error = 0;
  error = seam(error, FileOperation::kClose, path_);
  if (error != 0) fail(path_, "cannot close", error);
}

void File::setMode(unsigned mode) {
#ifdef _WIN32
  (void)mode;
#else
  int error =
      seam(errorIf(::fchmod(fd_, static_cast<mode_t>(mode)) != 0), FileOperation::kSetMode, path_);
  if (error != 0) fail(path_, "cannot set the mode", error);
#endif
}

std::uint64_t File::size() {
  StatBuf st;
  int error = seam(errorIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot read", error);
  return static_cast<std::uint64_t>(st.st_size);
}

void File::seek(std::uint64_t offset) {
#ifdef _WIN32
  int error = errorIf(_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0);
#else
  int error = errorIf(::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0);
#endif
  error = seam(error, FileOperation::kSeek, path_);
  if (error != 0) fail(path_, "cannot read", error);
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
      if (pathKind(to) == PathKind::kDirectory)
        failWindows(to, "cannot replace: is a folder", error);
      if (error == ERROR_ACCESS_DENIED) {
        failWindows(to,
                    "cannot replace: " + windowsReason(error) +
                        " (is the file read-only, or open in another program?)",
                    error);
      }
      if (busy) {
        failWindows(to, "cannot replace: it is in use by another program (is the game running?)",
                    error);
      }
      failWindows(to, "cannot replace: " + windowsReason(error), error);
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
    failWindows(to, "exists already; it is left as it was", error);
  }
  failWindows(to, "cannot create: " + windowsReason(error), error);
#else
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
  int error = 0;
#else
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = errorIf(fd < 0);
  if (fd >= 0) {
    error = errorIf(::fsync(fd) != 0);
    ::close(fd);
  }
#endif
  error = seam(error, FileOperation::kSyncFolder, shown);
  if (error != 0) fail(shown, "cannot flush to disk", error);
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder, int* error) {
  const std::string shown = folder.empty() ? "." : folder;
  std::vector<std::string> names;
  int failure = 0;
#ifdef _WIN32
  // "C:\\*" would be the root of drive C: behind a bare drive ("C:", its
  // current folder) the pattern follows with no separator, as it does
  // behind a folder that ends in one.
  char last = shown.back();
  std::wstring pattern =
      toWide(shown) + (last == '/' || last == '\\' || last == ':' ? L"*" : L"\\*");
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // No entry at all, not even "." and "..": the root of an empty drive.
    if (code != ERROR_FILE_NOT_FOUND) failure = errnoOf(code);
  } else {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::optional<std::string> utf8 = fromWideIfValid(name);
      if (utf8) names.push_back(*utf8);  // a name no UTF-8 can spell is no name a user typed
    } while (FindNextFileW(find, &entry));
    DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) failure = errnoOf(code);  // cut short: not the whole folder
    FindClose(find);
  }
#else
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
#endif
  failure = seam(failure, FileOperation::kList, shown);
  if (error != nullptr) *error = failure;
  if (failure != 0) return std::nullopt;
  return names;
}

}  // namespace frame
