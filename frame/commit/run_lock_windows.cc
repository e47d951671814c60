// The run lock on Windows: a named mutex of the folder's identity (volume
// and file index, so every spelling of the folder meets at one name),
// which Windows lets go when the process ends, however it ends (the next
// owner is told it was abandoned, and takes it all the same). The wait is
// the kernel's, with the bound as its timeout.
#include <windows.h>

#include <cstdio>
#include <optional>

#include "frame/base/windows_text.h"
#include "frame/commit/run_lock.h"
#include "frame/files/fault_injection.h"
#include "frame/files/file_identity.h"

namespace frame {

RunLock RunLock::take(const std::string& folder, const std::string& target,
                      std::chrono::milliseconds most, const std::function<void()>& waiting) {
  const std::string shown = folder.empty() ? "." : folder;
  RunLock lock;
  std::optional<FileId> id = identityOf(shown);
  if (!id) return lock;
  char name[96];
  std::snprintf(name, sizeof name, "Local\\oq-run-%016llx-%016llx",
                static_cast<unsigned long long>(id->device),
                static_cast<unsigned long long>(id->index));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, toWide(name).c_str());
  if (mutex == nullptr) cannotLock(target, EACCES);
  lock.handle_ = reinterpret_cast<std::intptr_t>(mutex);
  DWORD got = WaitForSingleObject(mutex, 0);
  if (int injected = injectedFault(FileOperation::kLock, shown)) {
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    lock.handle_ = kFree;
    cannotLock(target, injected);
  }
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return lock;
  lock.waited_ = true;
  if (waiting) waiting();
  got = WaitForSingleObject(mutex, static_cast<DWORD>(most.count()));
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return lock;
  CloseHandle(mutex);
  lock.handle_ = kFree;
  stillLocked(target, most);
}

void RunLock::release() noexcept {
  if (handle_ == kFree) return;
  // The mutex's handle, kept in the integer the POSIX lock keeps its descriptor in.
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);  // NOLINT(performance-no-int-to-ptr)
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  handle_ = kFree;
}

}  // namespace frame
