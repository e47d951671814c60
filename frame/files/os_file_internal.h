// What the platform files of the file layer (os_file_posix.cc,
// os_file_windows.cc) share with os_file.cc, the part common to both. Not
// for use outside the file layer.
#ifndef FRAME_FILES_OS_FILE_INTERNAL_H_
#define FRAME_FILES_OS_FILE_INTERNAL_H_

#include <string>

#include "frame/base/diagnostic.h"
#include "frame/files/fault_injection.h"

namespace frame {
namespace os {

// Throws Failure naming `path`: "`action`: the system's reason", with `error`.
[[noreturn]] void fail(const std::string& path, const char* action, int error);

// Fails `operation` now if a test asks for it, for the calls that cannot be
// undone (see fault_injection.h).
void checkFault(FileOperation operation, const std::string& path, const char* action);

// The error of a real call, or the one a test injects in its place:
// `error` (0 for a call that succeeded) unless fault_injection.h has one
// for `operation` on `path`. Callers take errno into `error` before this
// runs, as the hook may change it.
int injectedOr(int error, FileOperation operation, const std::string& path);

// Runs `step`, a step of a copy on the file it reads from: a failure is
// marked as the source's (Failure::isOfCopySource()).
template <class Step>
void asCopySource(Step step) {
  try {
    step();
  } catch (Failure& f) {
    f.ofCopySource();
    throw;
  }
}

// errno as a failed call left it (EIO should it have left none), or 0 for
// a call that succeeded.
int errnoIf(bool failed);

// Throws the failure of a link `path` whose chain ends at `target`, which
// does not exist.
[[noreturn]] void pointsNowhere(const std::string& path, const std::string& target);

// Closes a descriptor of the C runtime (each platform file defines it).
int closeFd(int fd);

// Throws the failure of an open of `path` for reading that failed with
// `error` (an injected one may have left `fd` open: it is closed): a folder
// is told as one.
[[noreturn]] void failToOpenForReading(const std::string& path, int fd, int error);

}  // namespace os
}  // namespace frame

#endif  // FRAME_FILES_OS_FILE_INTERNAL_H_
