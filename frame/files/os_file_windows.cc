// The file layer on Windows, through the wide-character API: see os_file.h.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/base/diagnostic.h"
#include "frame/base/windows_text.h"
#include "frame/files/fault_injection.h"
#include "frame/files/file_identity.h"
#include "frame/files/os_file.h"
#include "frame/files/os_file_internal.h"
#include "frame/files/path_parts.h"

namespace frame {

using os::checkFault;
using os::closeFd;
using os::errnoIf;
using os::fail;
using os::injectedOr;
using os::pointsNowhere;

int os::closeFd(int fd) { return _close(fd); }

namespace {

// The Windows handle under the C runtime's descriptor `fd`, which the
// runtime hands out as an integer.
HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
}

using StatBuf = struct _stat64;
int statPath(const std::string& path, StatBuf* st) { return _wstat64(toWide(path).c_str(), st); }
int statFd(int fd, StatBuf* st) { return _fstat64(fd, st); }
bool isRegular(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool isDirectory(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
// The file's change time in 100 ns units (a write moves it), or its last
// write where the file system keeps no change time; 0 when neither can be
// told.
std::int64_t changeTime(int fd) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handleOf(fd), FileBasicInfo, &info, sizeof info)) {
    return 0;
  }
  return info.ChangeTime.QuadPart != 0 ? info.ChangeTime.QuadPart : info.LastWriteTime.QuadPart;
}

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

}  // namespace

bool isLink(const std::string& path) {
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

PathKind pathKind(const std::string& path, int* error) {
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
  StatBuf st;
  int failure = path.empty() ? ENOENT : errnoIf(statPath(path, &st) != 0);
  if (error) *error = failure;
  if (failure != 0) return PathKind::kMissing;
  if (isRegular(st)) return PathKind::kFile;
  if (isDirectory(st)) return PathKind::kDirectory;
  return PathKind::kOther;
}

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

// A link is followed only when its owner is the runner, the Administrators
// or the system, where Windows tells the owner: a link another user made in
// a folder both may write must not lead a replace to a file of the
// runner's. Windows itself follows the rest of a chain when it opens the
// first link, so the first is the one whose owner is asked.
void refuseForeignLink(const std::string& path) {
  HANDLE link = CreateFileW(toWide(path).c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return;  // the owner cannot be asked: the system decides
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD got = GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor);
  CloseHandle(link);
  if (got != ERROR_SUCCESS || owner == nullptr) return;
  bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                 IsWellKnownSid(owner, WinLocalSystemSid);
  HANDLE token = nullptr;
  if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    char buffer[256];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
      trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
    }
    CloseHandle(token);
  }
  std::string name;
  if (!trusted) {
    wchar_t account[256], domain[256];
    DWORD accountSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, owner, account, &accountSize, domain, &domainSize, &use)) {
      name = "'" + fromWide(std::wstring(domain) + L"\\" + account) + "'";
    } else {
      name = "another user";
    }
  }
  LocalFree(descriptor);
  if (trusted) return;
  throw Failure::withError(path,
                           "is a symbolic link of " + name +
                               ", not of you or the Administrators: it is not followed, and "
                               "nothing is replaced",
                           EPERM);
}

}  // namespace

std::string followLinks(const std::string& path) {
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
  refuseForeignLink(path);
  return fromWide(plainPath(file.path));
}

std::string followLinks(const std::string& path, TargetState& state) {
  std::string file = followLinks(path);
  state = targetState(file);
  return file;
}

std::string followLinks(const std::string& path, std::optional<FileId>& id) {
  std::string file = followLinks(path);
  id = identityOf(file);
  return file;
}

TargetState targetState(const std::string& path) {
  TargetState state;
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  int error = attributes == INVALID_FILE_ATTRIBUTES ? errnoOf(GetLastError()) : 0;
  error = injectedOr(error, FileOperation::kLookUp, path);
  // Not there, or out of reach: the create says so, naming the folder.
  if (error == ENOENT || error == ENOTDIR || error == EACCES) return state;
  if (error != 0) fail(path, "cannot look at it", error);
  state.exists = true;
  state.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  state.special = (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
  state.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return state;
}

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
        error = errnoIf(true);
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
      failWindows(path, "cannot open: " + windowsErrorText(code), code);
    }
    error = errnoOf(code);
    return -1;
  }
}

}  // namespace

File File::openForReading(const std::string& path, std::uint64_t* size) {
  int error = 0;
  int fd = openShared(path, error);
  error = injectedOr(error, FileOperation::kOpen, path);
  if (error != 0) os::failToOpenForReading(path, fd, error);
  File file(fd, path);
  StatBuf st;
  if (statFd(fd, &st) != 0) fail(path, "cannot open", errnoIf(true));
  if (isDirectory(st)) throw Failure(path, "is a folder, not a file");
  if (!isRegular(st)) throw Failure(path, "is not a regular file");
  file.opened_ = Opened{static_cast<std::uint64_t>(st.st_size), changeTime(fd)};
  if (size != nullptr) {
    // The size that look gave, as size() would have given it.
    if (int failure = injectedOr(0, FileOperation::kSize, path)) fail(path, "cannot read", failure);
    *size = static_cast<std::uint64_t>(st.st_size);
  }
  return file;
}

File::Opened File::lookNow() {
  StatBuf st;
  int error = injectedOr(errnoIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot look at it", error);
  return Opened{static_cast<std::uint64_t>(st.st_size), changeTime(fd_)};
}

namespace {

// Marks the file of `fd` to be deleted when its last handle closes, or
// cancels that; false where the file system cannot.
bool setDeleteOnClose(int fd, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handleOf(fd), FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

}  // namespace

std::optional<File> File::createNew(const std::string& path) {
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
      error = errnoIf(true);
      CloseHandle(handle);
      removeFile(path);
    }
  }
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
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int got = _read(fd_, buffer, chunk);
    int error = injectedOr(errnoIf(got < 0), FileOperation::kRead, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot read", error);
    return static_cast<std::size_t>(got);
  }
}

void File::write(const char* data, std::size_t n) {
  while (n > 0) {
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int put = _write(fd_, data, chunk);
    int error = injectedOr(errnoIf(put < 0), FileOperation::kWrite, path_);
    if (error == EINTR) continue;
    if (error != 0) fail(path_, "cannot write", error);
    if (put == 0) fail(path_, "cannot write", ENOSPC);
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

void File::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  copyThroughBuffer(source, offset, length);
}

void File::sync() {
  int error = errnoIf(_commit(fd_) != 0);
  error = injectedOr(error, FileOperation::kSync, path_);
  if (error != 0) fail(path_, "cannot flush to disk", error);
}

void File::setMode(unsigned mode) { (void)mode; }

unsigned File::mode() { return 0666; }

std::uint64_t File::size() {
  StatBuf st;
  int error = injectedOr(errnoIf(statFd(fd_, &st) != 0), FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot read", error);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t File::readFullyAt(std::uint64_t offset, char* buffer, std::size_t n) {
  seek(offset);
  return readFully(buffer, n);
}

void File::seek(std::uint64_t offset) {
  int error = errnoIf(_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0);
  error = injectedOr(error, FileOperation::kSeek, path_);
  if (error != 0) fail(path_, "cannot read", error);
}

void replaceFile(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot replace");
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
                    "cannot replace: " + windowsErrorText(error) +
                        " (is the file read-only, or open in another program?)",
                    error);
      }
      if (busy) {
        failWindows(to, "cannot replace: it is in use by another program (is the game running?)",
                    error);
      }
      failWindows(to, "cannot replace: " + windowsErrorText(error), error);
    }
    Sleep(50);
  }
}

void moveToNewName(const std::string& from, const std::string& to) {
  checkFault(FileOperation::kReplace, to, "cannot create");
  if (MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    failWindows(to, "exists already; it is left as it was", error);
  }
  failWindows(to, "cannot create: " + windowsErrorText(error), error);
}

void removeFile(const std::string& path) noexcept { _wunlink(toWide(path).c_str()); }

std::optional<std::vector<std::string>> listFolder(const std::string& folder, int* error) {
  const std::string shown = folder.empty() ? "." : folder;
  std::vector<std::string> names;
  int failure = 0;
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
  failure = injectedOr(failure, FileOperation::kList, shown);
  if (error != nullptr) *error = failure;
  if (failure != 0) return std::nullopt;
  return names;
}

FileId File::id() {
  BY_HANDLE_FILE_INFORMATION info;
  int error = GetFileInformationByHandle(handleOf(fd_), &info) ? 0 : errnoOf(GetLastError());
  error = injectedOr(error, FileOperation::kSize, path_);
  if (error != 0) fail(path_, "cannot look at it", error);
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Folder Folder::open(const std::string& path) {
  const std::string shown = path.empty() ? "." : path;
  Folder folder;
  folder.path_ = path;
  // Shared for reading and writing, not for deletion: while it is held the
  // folder can be neither moved nor deleted, so it cannot be swapped.
  HANDLE handle = CreateFileW(toWide(shown).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  int error = handle == INVALID_HANDLE_VALUE ? errnoOf(GetLastError()) : 0;
  error = injectedOr(error, FileOperation::kHoldFolder, shown);
  if (error != 0) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    fail(shown, "cannot open the folder", error);
  }
  folder.handle_ = handle;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    folder.id_ =
        FileId{info.dwVolumeSerialNumber,
               (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  return folder;
}

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), id_(other.id_), handle_(other.handle_), fd_(other.fd_) {
  other.handle_ = nullptr;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
    path_ = std::move(other.path_);
    id_ = other.id_;
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Folder::~Folder() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

Entry Folder::entry(const std::string& name) const {
  Entry e;
  const std::string path = pathOf(name);
  DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  int error = attributes == INVALID_FILE_ATTRIBUTES ? errnoOf(GetLastError()) : 0;
  error = injectedOr(error, FileOperation::kLookUp, path);
  if (error == ENOENT) return e;
  if (error != 0) fail(path, "cannot look at it", error);
  e.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  e.kind = e.link                                         ? PathKind::kOther
           : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory
           : (attributes & FILE_ATTRIBUTE_DEVICE) != 0    ? PathKind::kOther
                                                          : PathKind::kFile;
  e.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  HANDLE handle = CreateFileW(toWide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
      e.id = FileId{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    CloseHandle(handle);
  }
  return e;
}

File Folder::openForReading(const std::string& name) const {
  return File::openForReading(pathOf(name));
}

std::optional<std::vector<std::string>> Folder::list(int* error) const {
  return listFolder(path_, error);
}

std::optional<File> Folder::createTemporary(const std::string& name) const {
  std::optional<File> file = File::createNew(pathOf(name));
  // Closed by the system when the process ends, however it ends: the file
  // goes with it. A file system that cannot (some network shares) keeps a
  // named file, removed by the run itself. The mark is set one call after
  // the file is made and before its first byte: a run ended between the
  // two leaves an empty named file, which no later run reads.
  if (file && setDeleteOnClose(file->fd_, true)) file->vanishes_ = true;
  return file;
}

bool Folder::nameFile(File& file, const std::string& name) const {
  (void)name;  // made under its name: only the deletion on close is cancelled
  if (!file.vanishes_) return true;
  int error = setDeleteOnClose(file.fd_, false) ? 0 : errnoOf(GetLastError());
  if (int injected = injectedFault(FileOperation::kName, file.path_)) {
    if (error == 0) setDeleteOnClose(file.fd_, true);  // as if it had never been kept
    error = injected;
  }
  if (error != 0) fail(file.path_, "cannot create", error);
  file.vanishes_ = false;
  return true;
}

bool Folder::link(const std::string& from, const std::string& to) const {
  const std::string path = pathOf(to);
  int error = 0;
  if (!CreateHardLinkW(toWide(path).c_str(), toWide(pathOf(from)).c_str(), nullptr)) {
    DWORD code = GetLastError();
    error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? EEXIST
            : code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
                    code == ERROR_TOO_MANY_LINKS || code == ERROR_NOT_SAME_DEVICE ||
                    code == ERROR_ACCESS_DENIED  // network shares: a copy says why if it fails too
                ? ENOTSUP
                : code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
  }
  if (int injected = injectedFault(FileOperation::kLink, path)) {
    if (error == 0) removeFile(path);  // as if it had never been made
    error = injected;
  }
  if (error == 0) return true;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
      error == EXDEV) {
    return false;
  }
  throw Failure::withError(path, "cannot link: " + systemReason(error), error);
}

void Folder::replace(const std::string& from, const std::string& to) const {
  replaceFile(pathOf(from), pathOf(to));
}

// No swap of two names in one step here: the replace leaves a moment in
// which a file put at `to` is replaced unseen.
bool Folder::exchange(const std::string&, const std::string&) const { return false; }

void Folder::moveToNewName(const std::string& from, const std::string& to) const {
  frame::moveToNewName(pathOf(from), pathOf(to));
}

int Folder::remove(const std::string& name) const noexcept {
  int error = 0;
  try {
    // Injected faults are asked first, of a file that is there: a removal that failed
    // leaves the file.
    if (GetFileAttributesW(toWide(pathOf(name)).c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    if (int injected = injectedFault(FileOperation::kRemove, pathOf(name))) return injected;
    error = _wunlink(toWide(pathOf(name)).c_str()) == 0 ? 0 : errno;
  } catch (...) {
    error = EIO;
  }
  return error == ENOENT ? 0 : error;
}

void Folder::sync() const {
  const std::string shown = path_.empty() ? "." : path_;
  int error = injectedOr(0, FileOperation::kSyncFolder, shown);
  if (error != 0) fail(shown, "cannot flush to disk", error);
}

}  // namespace frame
