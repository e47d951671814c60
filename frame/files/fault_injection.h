// A seam for tests: makes chosen file operations fail, as a full disk, a
// failing device or a vanished file would, so that tests can check that no
// failure loses or corrupts a file.
//
// Every operation of os_file.h that can fail makes its real call and then
// asks injectedFault(), which may turn the result into a failure, so that
// the wrapper's own check of the result is what reports it. Two operations
// ask first instead, since their real call cannot be undone: the replace
// (rename), the exchange and the move to a new name. A create, a link or a naming that the
// hook fails removes what it made. By default there is no hook and nothing is injected. The
// hook is process-wide and not synchronised: set it only while no other
// thread works on files.
#ifndef FRAME_FILES_FAULT_INJECTION_H_
#define FRAME_FILES_FAULT_INJECTION_H_

#include <cstdint>
#include <functional>
#include <string>

namespace frame {

enum class FileOperation {
  kOpen,
  kRead,
  kCreate,
  kWrite,
  kSync,
  kClose,
  kReplace,  // a rename over a file, or the swap of two (Folder::exchange)
  kSyncFolder,
  kSize,
  kSeek,
  kList,
  kLink,        // a new name for an existing file (a hard link), as a backup is made
  kName,        // the name given to a new file made without one (File::createTemporary)
  kSetMode,     // the permission bits given to a new file (chmod)
  kFollow,      // the text of a symbolic link read, to follow it to its file
  kLookUp,      // the state of a file about to be replaced (stat, lstat)
  kHoldFolder,  // the folder of a replace, opened to be held for its steps
  kRemove,      // a temporary or a backup removed in a clean-up
  kLock,        // the lock that lets one run at a time write in a folder (run_lock.h)
};

// The last of them, for tests that go through them all.
constexpr FileOperation kLastFileOperation = FileOperation::kLock;

// "open", "sync folder", ...: the operation's name, for tests that list
// what a run did.
const char* operationName(FileOperation operation);

// The limit of the kernel-side copy (copy_file_range) in bytes: it copies at
// most that many, and the buffered copy does the rest. The default copies
// everything in the kernel where it can; 0 copies everything through the
// buffer, as on systems without it. For tests of both paths and of the
// switch between them.
void setKernelCopyLimit(std::uint64_t bytes);
std::uint64_t kernelCopyLimit();

// Whether the share of blocks between files (clone_range.h) is made to be
// refused by the file system itself (the kernel is handed a range it must
// refuse), for tests of a file system that shares only now and then: the
// range must then be copied. Off by default.
void setSharesRefused(bool refused);
bool sharesRefused();

// Returns an errno value to fail the operation with, or 0 to let it run.
using FaultHook = std::function<int(FileOperation operation, const std::string& path)>;

// Installs `hook`; an empty hook removes it.
void setFaultHook(FaultHook hook);

// What the hook says of `operation` on `path` (0 without a hook).
int injectedFault(FileOperation operation, const std::string& path);

}  // namespace frame

#endif  // FRAME_FILES_FAULT_INJECTION_H_
