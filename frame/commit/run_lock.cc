/*
 * Passes a held folder lock from one RunLock to another, so that a single object releases each
 * handle, and words the two failures that take() throws on either platform.
 */
#include "frame/commit/run_lock.h"

#include "frame/base/diagnostic.h"
#include "frame/files/os_file.h"

namespace frame {

RunLock::RunLock(RunLock&& other) noexcept : handle_(other.handle_), waited_(other.waited_) {
  // Otherwise the destructor of `other` would release the lock that this object now holds.
  other.handle_ = kFree;
}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    // A lock held so far goes first, since its handle is overwritten next; when free, this does
    // nothing.
    release();
    handle_ = other.handle_;
    waited_ = other.waited_;
    other.handle_ = kFree;
  }
  return *this;
}

RunLock::~RunLock() { release(); }

void stillLocked(const std::string& target, std::chrono::milliseconds most) {
  // The cast cuts off fractions: 1999 ms is told as "1 second", 500 ms as "0 seconds".
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(most).count();
  throw Failure(target, "another run has been writing in its folder for " +
                            std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
                            ", so this run changed nothing: try again when it ends");
}

// `error` is an errno value on Windows too, where take() passes EACCES when no mutex can be made.
void cannotLock(const std::string& target, int error) {
  throw Failure::withError(target,
                           "cannot lock its folder against other runs (" + systemReason(error) +
                               "), so it is not replaced",
                           error);
}

}  // namespace frame
