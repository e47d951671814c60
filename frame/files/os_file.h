// The file system, as both programs reach it: open, read, write, flush to
// disk, close, replace one file by another, remove, and list a folder.
//
// Paths are UTF-8 strings, exactly as the user typed them. On Windows they go
// through the wide-character API, so any name the file system can hold works;
// on POSIX they are passed through unchanged. Every file is opened in binary
// mode: bytes are read and written as they are, with no newline translation.
//
// Every failure throws frame::Failure naming the path and the system's reason
// ("cannot open: permission denied"), so callers never test return codes.
// A Failure for a failed call carries its errno value (Failure::error(); on
// Windows the errno value its error code stands for), and the two look-ups
// that do not throw hand theirs back with the result: no caller reads errno.
#ifndef FRAME_FILES_OS_FILE_H_
#define FRAME_FILES_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/files/file_identity.h"

namespace frame {

enum class PathKind { kMissing, kFile, kDirectory, kOther };

// What `path` names, following symbolic links. When `error` is given, it
// gets 0 if the look-up succeeded, and else its errno value: ENOENT or
// ENOTDIR for a path that leads nowhere, ENAMETOOLONG for one beyond the
// system's limit, ...
PathKind pathKind(const std::string& path, int* error = nullptr);

// Whether `path` itself is a symbolic link (on Windows, any reparse point:
// a symbolic link or a junction), not what it leads to. False when nothing
// is there or it cannot be looked at.
bool isLink(const std::string& path);

// What a file about to be replaced is.
struct TargetState {
  bool exists = false;
  bool folder = false;    // it is a folder, not a file
  bool special = false;   // it is neither a file nor a folder: a device, a pipe, a socket
  bool readOnly = false;  // its owner may not write it (no write bit, or Windows' read-only)
};

// `path` with every symbolic link of its own followed: the file it leads
// to, so that a replace puts the new file there and leaves the link a link.
// `path` itself when it is no link (or names nothing, or lies in a folder
// that may not be searched: the create says so, naming the folder). Throws
// Failure naming `path` for a link that points nowhere, for a chain of links
// that does not end (more than 40 on POSIX; on Windows, more than the system
// follows), and for a link or a file that cannot be looked at (a failing
// device). On Windows the file found is given as a full path.
//
// A link is followed only when it belongs to the user who runs the program
// or to root (on Windows: to that user, to the Administrators or to the
// system): a link another user planted in a folder both may write must not
// lead a replace to a file of the runner's elsewhere. Any other link is
// refused with a Failure that names it and its owner.
std::string followLinks(const std::string& path);

// followLinks(), and what stands at the file it leads to: `state` as
// targetState() tells it, or `id` as identityOf() (file_identity.h) does.
// On POSIX both come from the look that found the file no link; on Windows
// they are looked up after.
std::string followLinks(const std::string& path, TargetState& state);
std::string followLinks(const std::string& path, std::optional<FileId>& id);

// The state of the file `path`: a file that is not there (or lies in a
// folder that may not be searched) does not exist; any other failure to
// look at it throws Failure naming `path`, since a file taken for missing
// would be replaced without its mode and backups.
TargetState targetState(const std::string& path);

// An open file, closed by the destructor if close() was not called.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing regular file for reading. A directory or a device is
  // refused with a clear message. With `size`, that gets the file's size as
  // the open found it (as size() would give it then).
  static File openForReading(const std::string& path, std::uint64_t* size = nullptr);

  // Creates `path` for writing, failing if anything of that name exists:
  // returns nullopt then, and throws for every other failure. The new file
  // gets the mode of any newly created file (0666 less the umask on POSIX).
  static std::optional<File> createNew(const std::string& path);

  // Whether the file is on disk under path() (false for an unnamed one, made
  // by Folder::createTemporary() and not named yet).
  bool named() const { return !unnamed_; }
  // Who the open file is, whatever names it has now.
  FileId id();

  // Reads up to `n` bytes; returns 0 only at end of file.
  std::size_t read(char* buffer, std::size_t n);
  // Reads until `n` bytes are in or the file ends; returns the count read.
  std::size_t readFully(char* buffer, std::size_t n);
  // Reads exactly `n` bytes; throws Failure if the file ends before (it was
  // shortened while we read it).
  void readExactly(char* buffer, std::size_t n);
  // readFully() from `offset` on; where the file's position is left after
  // it is not said.
  std::size_t readFullyAt(std::uint64_t offset, char* buffer, std::size_t n);
  // Writes all `n` bytes.
  void write(const char* data, std::size_t n);
  // Appends `length` bytes of `source`, from `offset` on, to this file: in
  // the kernel where it can (copy_file_range on Linux), else through a
  // buffer. Throws Failure naming `source` if it ends before.
  void copyFrom(File& source, std::uint64_t offset, std::uint64_t length);
  // Moves the file's contents to the disk (fsync).
  void sync();
  // Closes the file, reporting a failure of the close itself.
  void close();
  // Gives the file the permission bits `mode` (POSIX; nothing on Windows).
  // On a file system that has no modes (ENOSYS, ENOTSUP, EOPNOTSUPP, EPERM)
  // it does nothing.
  void setMode(unsigned mode);
  // Its permission bits, setuid, setgid and sticky included (POSIX; 0666
  // on Windows, which has none).
  unsigned mode();

  std::uint64_t size();
  void seek(std::uint64_t offset);
  // Whether a file opened by openForReading() was written, cut or grown
  // since it was opened (its size or its change time differ from the
  // open's look): what was read of it may be half old, half new. False for
  // any other file.
  bool changedSinceOpened();

  const std::string& path() const { return path_; }

 private:
  friend class Folder;
  // The part of copyFrom() that goes through a buffer, on every platform.
  void copyThroughBuffer(File& source, std::uint64_t offset, std::uint64_t length);
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  std::optional<FileId> id_;  // once known: who an open file is never changes
  bool unnamed_ = false;      // made by Folder::createTemporary(), and not named yet
  bool vanishes_ = false;     // deleted when closed, until Folder::nameFile() (Windows)
  struct Opened {
    std::uint64_t size;
    std::int64_t changed;  // the change time, in the system's finest unit
  };
  std::optional<Opened> opened_;  // as openForReading() found it
  Opened lookNow();               // a look at the open file, as the open's
};

// What a name in a folder is, a link not followed.
struct Entry {
  PathKind kind = PathKind::kMissing;  // a link is kOther
  bool link = false;                   // a symbolic link
  FileId id;                           // of the entry itself
  unsigned owner = 0;                  // its user id (POSIX)
  unsigned mode = 0;                   // its permission bits (POSIX)
  bool readOnly = false;               // its owner may not write it
};

// A folder held open for the steps of one replace. Every name given is a
// name in this folder, never a path: on POSIX each step is relative to a
// descriptor of the folder (openat, linkat, renameat, unlinkat, fstatat),
// on Windows the folder is held by a handle that lets no one move or
// delete it meanwhile. So the steps act in the folder that was opened even
// if a folder of its path is swapped for another one during the run.
// Failures name path() + the name.
class Folder {
 public:
  // Opens `path` ("" for the current folder; "dir/" as folderOf() gives
  // it). Throws Failure naming the folder.
  static Folder open(const std::string& path);
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The folder as given ("dir/", or "" for the current one), and `name` in it.
  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + name; }
  // Who the folder is.
  FileId id() const { return id_; }
  // The descriptor every step is relative to (POSIX; -1 on Windows).
  int descriptor() const { return fd_; }

  // What `name` is; a failure to look (other than a name that is not there)
  // throws.
  Entry entry(const std::string& name) const;
  // Opens the regular file `name` for reading, a link not followed.
  File openForReading(const std::string& name) const;
  // The names in the folder (see listFolder()).
  std::optional<std::vector<std::string>> list(int* error = nullptr) const;

  // Creates the new file that is to become `name` so that it goes with the
  // process if the process ends before nameFile(), even killed outright: on
  // Linux a file with no name at all (O_TMPFILE), on Windows `name` marked
  // to be deleted when its last handle closes. Where the file system has
  // neither, it is made as a plain new file named `name` (named() tells),
  // which only a run that ends by itself or by a signal removes. nullopt
  // when `name` is taken; throws for every other failure.
  std::optional<File> createTemporary(const std::string& name) const;
  // Gives a file of createTemporary() the name `name` for good, and makes it
  // the file's path(); false, with nothing made, when that name is taken. A
  // file that has its name already (Windows, a file system without unnamed
  // files) keeps it: the deletion on close is cancelled.
  bool nameFile(File& file, const std::string& name) const;
  // Makes `to` a new name of the file `from` (a hard link). False, with
  // nothing made, where the file system has no hard links (FAT, some
  // network shares); throws Failure naming `to` for every other failure,
  // EEXIST included.
  bool link(const std::string& from, const std::string& to) const;
  // Moves `from` over `to` in one step, replacing what `to` names.
  void replace(const std::string& from, const std::string& to) const;
  // Swaps `from` and `to` in one step: each name then holds what the other
  // held, so that what `to` held is never lost, even a file put there a
  // moment ago. False, with nothing changed, where the system cannot
  // (Windows, a file system without it: replace() is what is left there);
  // throws Failure naming `to` for every other failure.
  bool exchange(const std::string& from, const std::string& to) const;
  // Moves `from` to `to` in one step only if nothing of that name exists
  // (Failure "exists already" otherwise, with EEXIST): an existing file is
  // never replaced, even one that appeared a moment ago.
  void moveToNewName(const std::string& from, const std::string& to) const;
  // Removes the file `name`; 0, or the errno value of the failure.
  int remove(const std::string& name) const noexcept;
  // Flushes the folder's entries to disk (POSIX; the moves on Windows are
  // written through).
  void sync() const;

  // Not open: holds nothing until a Folder is moved into it.
  Folder() = default;

 private:
  std::string path_;
  FileId id_;
  // The folder's HANDLE on Windows, which holds it open; POSIX holds the
  // folder by fd_ alone and leaves this null.
  [[maybe_unused]] void* handle_ = nullptr;
  int fd_ = -1;
};

// Moves `from` over `to` in one step, replacing any file named `to`. On
// Windows, a file held open by another program is retried for a short while
// before the move fails.
void replaceFile(const std::string& from, const std::string& to);

// Moves `from` to `to` in one step, failing (Failure naming `to`, "exists
// already") if anything of that name exists: an existing file is never
// replaced, even one that appeared a moment ago.
void moveToNewName(const std::string& from, const std::string& to);

// Removes a file; failures are ignored (used to clean up).
void removeFile(const std::string& path) noexcept;

// The names of the entries of `folder` ("" for the current folder; on
// Windows "C:" for the current folder of drive C), without "." and "..", or
// nullopt if it cannot be listed. A name that cannot be told as UTF-8
// (Windows) is left out. When `error` is given, it gets 0 for a listing, and
// else the errno value of the failure: ENOENT or ENOTDIR when there is no
// such folder.
std::optional<std::vector<std::string>> listFolder(const std::string& folder, int* error = nullptr);

// Throws the error of a file that turned out longer or shorter than its
// length said while it was read.
[[noreturn]] void changedWhileRead(const std::string& path);

// The system's message for an errno value, starting in lower case.
std::string systemReason(int error);

}  // namespace frame

#endif  // FRAME_FILES_OS_FILE_H_
