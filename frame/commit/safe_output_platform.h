// What differs between platforms in the refusals of a safe output file
// (safe_output_posix.cc, safe_output_windows.cc). Not for use outside it.
#ifndef FRAME_COMMIT_SAFE_OUTPUT_PLATFORM_H_
#define FRAME_COMMIT_SAFE_OUTPUT_PLATFORM_H_

#include <string>

namespace frame {
namespace output {

// 0 when a new file can be made in the folder `shown` ("." for the current
// one), else the reason (an errno value), as far as it can be told without
// making one.
int folderRefusal(const std::string& shown);

// The advice of the refusal of a read-only file: how it is made writable.
const char* readOnlyAdvice();

// Returns once `file` (the target `target`, its links followed) may be
// replaced; throws Failure naming `target` when another program holds it
// so that it cannot be (Windows; nothing to wait for on POSIX).
void waitUntilFree(const std::string& target, const std::string& file);

}  // namespace output
}  // namespace frame

#endif  // FRAME_COMMIT_SAFE_OUTPUT_PLATFORM_H_
