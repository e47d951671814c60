// One run at a time writes in a folder: two runs that would replace one
// file (a double drop, a drop while a window watches the file, `t.sc_` and
// `T.SC_` of one track) take their turns, so that neither replaces the
// other's build or backups unseen.
//
// The lock is the kernel's, on something that stays while files are
// replaced in it: the folder itself (POSIX: flock on the folder; Windows: a
// named mutex of the folder's identity). No file is made for it, and a run
// that ends in any way, killed outright too, lets it go: no lock outlives
// its run. Runs in different folders never wait for each other; runs on
// different files of one folder take their turns too, a build being short.
//
// A file system that has no locks (ENOLCK, a network share that refuses
// them) leaves the run unlocked, as runs were before: the last look and the
// exchange of the commit (safe_output.h) still refuse a file changed
// meanwhile.
//
// States: free (nothing held; made by default or moved from), held (taken;
// the destructor lets it go). A kill in either leaves nothing.
#ifndef FRAME_COMMIT_RUN_LOCK_H_
#define FRAME_COMMIT_RUN_LOCK_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace frame {

class RunLock {
 public:
  // Takes the lock of `folder` ("" for the current one, "dir/" as folderOf()
  // gives it), for a run that writes `target` there. When another run holds
  // it, calls `waiting` once and waits for it, in the kernel, for at most
  // `most`; then throws Failure naming `target`, with nothing changed. A
  // lock that cannot be taken for another reason throws too, naming
  // `target`. A folder that cannot be opened is not locked: the write says
  // why, naming it.
  static RunLock take(const std::string& folder, const std::string& target,
                      std::chrono::milliseconds most, const std::function<void()>& waiting);

  RunLock() = default;
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  // Whether the lock is held (false where the file system has none).
  bool held() const { return handle_ != kFree; }
  // Whether another run held it first: what that run left is to be looked
  // at anew.
  bool waited() const { return waited_; }

 private:
  static constexpr std::intptr_t kFree = -1;
  void release() noexcept;
  std::intptr_t handle_ = kFree;  // POSIX: the folder's descriptor; Windows: the mutex
  bool waited_ = false;
};

// How long a run waits for another one on its folder.
constexpr std::chrono::seconds kRunLockWait{20};

// The failure of a run that waited `most` for another run in the folder of
// `target`.
[[noreturn]] void stillLocked(const std::string& target, std::chrono::milliseconds most);

// The failure of a lock that cannot be taken for `error`.
[[noreturn]] void cannotLock(const std::string& target, int error);

}  // namespace frame

#endif  // FRAME_COMMIT_RUN_LOCK_H_
