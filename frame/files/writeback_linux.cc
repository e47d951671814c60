// Writeback ahead of the flush on Linux: see writeback.h.
#include <fcntl.h>
#include <signal.h>

#include <system_error>

#include "frame/files/writeback.h"

namespace frame {
namespace os {
namespace {

void hint(int fd, std::uint64_t from, std::uint64_t to) {
  if (to > from) {
    ::sync_file_range(fd, static_cast<off64_t>(from), static_cast<off64_t>(to - from),
                      SYNC_FILE_RANGE_WRITE);
  }
}

}  // namespace

Writeback::Writeback(int fd, std::uint64_t from) : fd_(fd), hinted_(from), written_(from) {
  // The thread takes no signal: the clean-up of temporary files runs on the
  // thread that copies, as it would without this one.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: writtenUpTo() hints each range itself.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

Writeback::~Writeback() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Writeback::writtenUpTo(std::uint64_t end) {
  if (!thread_.joinable()) {
    hint(fd_, hinted_, end);
    hinted_ = end;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = end;
  }
  wake_.notify_one();
}

void Writeback::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || written_ > hinted_; });
    if (written_ > hinted_) {
      std::uint64_t from = hinted_, to = written_;
      hinted_ = to;
      lock.unlock();
      hint(fd_, from, to);
      lock.lock();
    } else if (stop_) {
      return;
    }
  }
}

}  // namespace os
}  // namespace frame
