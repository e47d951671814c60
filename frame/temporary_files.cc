#include "frame/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "frame/windows_text.h"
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
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): keep that
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}
#endif

}  // namespace

void watchSignals() {
  static const bool installed = (installHandlers(), true);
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
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;
#else
SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
#endif

}  // namespace frame
