// The run lock on POSIX: flock on a descriptor of the folder, which any
// user who may read the folder can open, and which the kernel lets go when
// the descriptor closes, however the process ends. The wait blocks in the
// kernel; a timer of the waiting thread breaks into it now and then
// (EINTR), only to look at the clock, so that a tick lost before the call
// blocked costs a tick, never the bound.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "frame/commit/run_lock.h"
#include "frame/files/fault_injection.h"

namespace frame {
namespace {

extern "C" void onTick(int) {}

// SIGALRM every `tick` while it lives, to this thread alone, its handler
// without SA_RESTART: a call blocked meanwhile returns EINTR.
class Ticks {
 public:
  explicit Ticks(std::chrono::milliseconds tick) {
    struct sigaction action {};
    action.sa_handler = onTick;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &oldAction_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      made_ = false;
      return;
    }
    itimerspec every{};
    every.it_interval.tv_nsec = static_cast<long>(tick.count()) * 1000000;
    every.it_value = every.it_interval;
    timer_settime(timer_, 0, &every, nullptr);
  }
  ~Ticks() {
    if (made_) timer_delete(timer_);
    sigaction(SIGALRM, &oldAction_, nullptr);
  }
  Ticks(const Ticks&) = delete;
  Ticks& operator=(const Ticks&) = delete;
  // Whether it ticks: without, a wait cannot be bounded.
  bool made() const { return made_; }

 private:
  struct sigaction oldAction_ {};
  timer_t timer_{};
  bool made_ = true;
};

bool noLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL ||
         error == ENOSYS;
}

}  // namespace

RunLock RunLock::take(const std::string& folder, const std::string& target,
                      std::chrono::milliseconds most, const std::function<void()>& waiting) {
  const std::string shown = folder.empty() ? "." : folder;
  RunLock lock;
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lock;
  lock.handle_ = fd;
  int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (int injected = injectedFault(FileOperation::kLock, shown)) error = injected;
  if (error == 0) return lock;
  if (noLocksHere(error)) {
    lock.release();
    return lock;
  }
  if (error != EWOULDBLOCK) {
    lock.release();
    cannotLock(target, error);
  }
  lock.waited_ = true;
  if (waiting) waiting();
  const auto until = std::chrono::steady_clock::now() + most;
  Ticks ticks(std::chrono::milliseconds(100));
  if (!ticks.made()) {
    lock.release();
    cannotLock(target, EAGAIN);
  }
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return lock;
    error = errno;
    if (error != EINTR) {
      lock.release();
      cannotLock(target, error);
    }
    if (std::chrono::steady_clock::now() >= until) {
      lock.release();
      stillLocked(target, most);
    }
  }
}

void RunLock::release() noexcept {
  if (handle_ == kFree) return;
  ::close(static_cast<int>(handle_));  // the lock goes with the descriptor
  handle_ = kFree;
}

}  // namespace frame
