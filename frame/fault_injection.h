// A seam for tests: makes chosen file operations fail, as a full disk, a
// failing device or a vanished file would, so that tests can check that no
// failure loses or corrupts a file.
//
// Every operation of os_file.h that can fail asks injectedFault() first; by
// default there is no hook and nothing is injected. The hook is process-wide
// and not synchronised: set it only while no other thread works on files.
#ifndef FRAME_FAULT_INJECTION_H_
#define FRAME_FAULT_INJECTION_H_

#include <functional>
#include <string>

namespace frame {

enum class FileOperation { kOpen, kRead, kCreate, kWrite, kSync, kClose, kReplace };

// Returns an errno value to fail the operation with, or 0 to let it run.
using FaultHook = std::function<int(FileOperation operation, const std::string& path)>;

// Installs `hook`; an empty hook removes it.
void setFaultHook(FaultHook hook);

// What the hook says of `operation` on `path` (0 without a hook).
int injectedFault(FileOperation operation, const std::string& path);

}  // namespace frame

#endif  // FRAME_FAULT_INJECTION_H_
