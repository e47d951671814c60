/*
 * Drives a program through a pseudo-terminal: WatchedProgram forks it and holds the master side,
 * while measureWatch() saves the info file and reads the terminal until one more waiting line has
 * come. All that shows() reads is kept in one string, so progress is a count of lines since the
 * start. The order matters: the first build must be shown before the first save, and the idle
 * switches are read before end() reaps the child. A failed step returns with `why` set and
 * `measured` still false.
 */
#include "bench/watch_latency.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The line under each build ends so, in any window wide enough for it.
constexpr const char* kWaiting = "Press Enter or Ctrl-C to stop.";

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Owns the child and the master side of its terminal. If the terminal or the fork fails, pid_
// stays at -1, which started() reports; the destructor kills and reaps a child that end() has not.
class WatchedProgram {
 public:
  WatchedProgram(const std::string& program, const std::filesystem::path& dir,
                 const std::string& info) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 50;
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::string slave = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      // After setsid() the child has no controlling terminal; on Linux this open, made without
      // O_NOCTTY, gives it this one.
      int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      for (int std = 0; std < 3; ++std) ::dup2(fd, std);
      ::execl(program.c_str(), program.c_str(), "--watch", info.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~WatchedProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  WatchedProgram(const WatchedProgram&) = delete;
  WatchedProgram& operator=(const WatchedProgram&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }

  // Reads until the line under a build has shown `count` times in all,
  // ten seconds at most.
  bool shows(std::size_t count) {
    const Clock::time_point start = Clock::now();
    // The whole text is counted anew each round, so a line split between two reads is still found.
    while (countOf(shown_, kWaiting) < count) {
      if (msSince(start) > 10000) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      // On Linux this read fails once the child's side is closed, so a program that exits early
      // ends the wait before the ten seconds are over.
      if (got <= 0) return false;
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Enter, and the end of the program.
  bool end() {
    if (::write(master_, "\r", 1) != 1) return false;
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may be given to another process: -1 keeps the destructor from
        // killing that one.
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      char buffer[4096];
      pollfd p{master_, POLLIN, 0};
      // Reading on keeps the child from blocking on a full terminal while it exits. Once its side
      // is closed, poll() returns at once, and the sleep keeps the rounds from being used up
      // before the child can be reaped.
      if (::poll(&p, 1, 100) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return false;
  }

 private:
  int master_ = -1;
  int pid_ = -1;
  std::string shown_;
};

// The times the process was switched to since it started: each is a wake.
long switchesOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      // The stream skips the tab after the colon: "voluntary_ctxt_switches:\t42" leaves "42" in
      // `line`.
      std::istringstream(line.substr(line.find(':') + 1)) >> line;
      total += std::stol(line);
    }
  }
  return total;
}

// Saves `text` in place, as an editor does: the file emptied, written,
// closed.
bool save(const std::filesystem::path& path, const std::string& text) {
  // Without O_CREAT the file must exist already.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close() stands first so that it runs even after a failed or short write.
  return ::close(fd) == 0 && ok;
}

}  // namespace

WatchFigures measureWatch(const std::string& program, const std::filesystem::path& dir,
                          const std::string& info, const std::vector<std::string>& texts, int saves,
                          double idleSeconds) {
  WatchFigures figures;
  WatchedProgram watched(program, dir, info);
  if (!watched.started()) {
    figures.why = "no pseudo-terminal can be had here";
    return figures;
  }
  if (!watched.shows(1)) {
    figures.why = "the watch did not start";
    return figures;
  }
  for (int i = 0; i < saves; ++i) {
    if (!save(dir / info, texts[static_cast<std::size_t>(i) % texts.size()])) {
      figures.why = "the info file could not be saved";
      return figures;
    }
    const Clock::time_point saved = Clock::now();
    // The build at the start gave the first line, so save 0 waits for the second and save 1 for
    // the third.
    if (!watched.shows(static_cast<std::size_t>(i) + 2)) {
      figures.why = "a save was not built";
      return figures;
    }
    figures.saves.push_back(msSince(saved));
  }
  const long before = switchesOf(watched.pid());
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  figures.idleWakeups = switchesOf(watched.pid()) - before;
  figures.idleSeconds = idleSeconds;
  if (!watched.end()) {
    figures.why = "the watch did not end with Enter";
    return figures;
  }
  std::vector<double> sorted = figures.saves;
  std::sort(sorted.begin(), sorted.end());
  // An even count takes the upper of the two middle values: index 2 of 4 saves. At least one save
  // is needed here.
  figures.medianMs = sorted[sorted.size() / 2];
  figures.measured = true;
  return figures;
}

}  // namespace bench
