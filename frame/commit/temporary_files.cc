#include "frame/commit/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "frame/base/windows_text.h"
#else
#include <unistd.h>
#endif

namespace frame {
namespace {

constexpr int kSlots = 8;  // the new file, its .bak and .orig, and a .bak held back
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
constexpr std::size_t kPathSize = 8192;

struct Slot {
  std::atomic<bool> used{false};
  std::atomic<bool> live{false};
  int folder = -1;  // POSIX: the descriptor `path` is relative to, or -1
  PathChar path[kPathSize];
};
Slot slots[kSlots];

void removeAll() {
  for (Slot& slot : slots) {
    if (!slot.live.load()) continue;
#ifdef _WIN32
    DeleteFileW(slot.path);  // the file is open, shared for deletion: it goes when closed
#else
    if (slot.folder >= 0) {
      ::unlinkat(slot.folder, slot.path, 0);
    } else {
      ::unlink(slot.path);
    }
#endif
  }
}

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    removeAll();
  }
  return FALSE;  // and let Windows end the program as it would have
}

void installHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }
#else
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

// The holds of SignalsHeld in force, and the mask before the outermost.
int holds = 0;
sigset_t beforeHolds;

sigset_t heldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  return held;
}
#endif

}  // namespace

void watchSignals() {
  static const bool installed = [] {
    SignalsHeld held;
    installHandlers();
    return true;
  }();
  (void)installed;
}

int rememberTemporary(const std::string& path) { return rememberTemporary(-1, path, path); }

int rememberTemporary(int folder, const std::string& name, const std::string& path) {
  watchSignals();
#ifdef _WIN32
  (void)folder;
  (void)name;
  std::wstring stored;
  try {
    stored = toWide(path);
  } catch (...) {
    return -1;
  }
#else
  const std::string& stored = folder >= 0 ? name : path;
#endif
  if (stored.size() >= kPathSize) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].used.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slots[i].path, stored.c_str(), (stored.size() + 1) * sizeof(PathChar));
    slots[i].folder = folder;
    slots[i].live.store(true);
    return i;
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].live.store(false);
  slots[slot].used.store(false);
}

#ifdef _WIN32
SignalsHeld::SignalsHeld() { (void)outermost_; }
SignalsHeld::~SignalsHeld() = default;
SignalsLetThrough::SignalsLetThrough() { (void)depth_; }
SignalsLetThrough::~SignalsLetThrough() = default;
#else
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
#endif

}  // namespace frame
