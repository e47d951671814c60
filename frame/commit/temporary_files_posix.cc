// The signal registry on POSIX: SIGINT, SIGTERM and SIGHUP remove the
// registered temporaries, and SignalsHeld blocks them meanwhile.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "frame/commit/temporary_files.h"
#include "frame/commit/temporary_files_platform.h"

namespace frame {
namespace signals {
namespace {

extern "C" void onSignal(int signal) {
  int saved = errno;
  removeAll();
  errno = saved;
  // End as the signal would have ended the program.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

}  // namespace

void installHandlers() {
  // Set, and given back where the run was started to ignore the signal
  // (nohup): the signals are held meanwhile (watchSignals()), and one that
  // came while it was ignored goes as it would have.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    sigaction(signal, &action, &old);
    if (old.sa_handler == SIG_IGN) sigaction(signal, &old, nullptr);
  }
}

bool store(Slot& slot, const Folder& folder, const std::string& name) {
  const std::string path = folder.pathOf(name);
  const std::string& stored = folder.descriptor() >= 0 ? name : path;
  if (stored.size() >= kPathChars) return false;
  std::memcpy(slot.path, stored.c_str(), stored.size() + 1);
  slot.folder = folder.descriptor();
  return true;
}

void removeStored(const Slot& slot) noexcept {
  if (slot.folder >= 0) {
    ::unlinkat(slot.folder, slot.path, 0);
  } else {
    ::unlink(slot.path);
  }
}

}  // namespace signals

namespace {

// The holds of SignalsHeld in force, and the mask before the outermost.
int holds = 0;
sigset_t beforeHolds;

sigset_t heldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  return held;
}

}  // namespace

SignalsHeld::SignalsHeld() {
  if (holds++ > 0) return;
  outermost_ = true;
  sigset_t held = heldSignals();
  sigprocmask(SIG_BLOCK, &held, &beforeHolds);
}

SignalsHeld::~SignalsHeld() {
  --holds;
  if (outermost_) sigprocmask(SIG_SETMASK, &beforeHolds, nullptr);
}

SignalsLetThrough::SignalsLetThrough() : depth_(holds) {
  if (depth_ == 0) return;
  holds = 0;
  sigprocmask(SIG_SETMASK, &beforeHolds, nullptr);
}

SignalsLetThrough::~SignalsLetThrough() {
  if (depth_ == 0) return;
  holds = depth_;
  sigset_t held = heldSignals();
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace frame
