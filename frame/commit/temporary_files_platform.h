// What the platform parts of the signal registry (temporary_files_posix.cc,
// temporary_files_windows.cc) share with temporary_files.cc. Not for use
// outside it.
//
// The registry is a few slots of fixed storage, so that a handler does no
// allocation; each platform stores a path in the form its removal call
// takes (POSIX: bytes, relative to a folder's descriptor; Windows: UTF-16).
#ifndef FRAME_COMMIT_TEMPORARY_FILES_PLATFORM_H_
#define FRAME_COMMIT_TEMPORARY_FILES_PLATFORM_H_

#include <atomic>
#include <cstddef>
#include <string>

#include "frame/files/os_file.h"

namespace frame {
namespace signals {

constexpr std::size_t kPathChars = 8192;  // a longer path is not registered

// All zero until used, so that the slots cost the program nothing at its
// start: they are set up by the loader, not by code that writes each one.
struct Slot {
  std::atomic<bool> used{false};
  std::atomic<bool> live{false};
  int folder{};  // POSIX: the descriptor `path` is relative to, or -1; set by store()
  alignas(8) char path[kPathChars * 2]{};
};

// Removes every live slot's file (common; called from the handlers).
void removeAll() noexcept;

// Each platform's part:
// installs the handlers that call removeAll() and then end the run as the
// signal would have;
void installHandlers();
// stores `name` in `folder` into `slot`: false when it does not fit;
bool store(Slot& slot, const Folder& folder, const std::string& name);
// removes the file stored in `slot`, with async-signal-safe calls only.
void removeStored(const Slot& slot) noexcept;

}  // namespace signals
}  // namespace frame

#endif  // FRAME_COMMIT_TEMPORARY_FILES_PLATFORM_H_
