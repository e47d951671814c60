// A program on a pseudo-terminal of its own (POSIX), as in a terminal
// window: what it shows, and keys typed to it.
#ifndef TESTS_TERMINAL_H_
#define TESTS_TERMINAL_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/watch_files.h"

// A program on a terminal of its own: what it shows, and keys typed.
class Terminal {
 public:
  // With `in`, standard input is that file instead of the terminal.
  Terminal(const Scratch& s, const std::string& exe, const std::vector<std::string>& args,
           const std::string& in = "") {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::string slave = ptsname(master_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    SpawnOptions o;
    o.dir = s.path("");
    o.out = o.err = slave;
    o.in = in.empty() ? slave : in;
    o.newSession = true;  // the terminal becomes its own: Ctrl-C reaches it
    o.defaultSignals = true;
    pid_ = spawn(exe, args, o);
  }
  ~Terminal() {
    if (pid_ > 0) end();
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads what the program shows until `text` stands in it `count` times,
  // or the program ends; a minute at most, so that a program that hangs
  // fails the test instead of stopping it.
  bool shows(const std::string& text, std::size_t count = 1) {
    for (int waited = 0; countOf(shown_, text) < count; ++waited) {
      if (waited == 600 || !readSome(100)) return false;
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits for the program to end; its status.
  int end() {
    while (readSome(100)) {
    }
    int status = waitFor(pid_);
    pid_ = -1;
    return status;
  }
  // Whether the program ends within a minute, what it shows read as it
  // goes; its status then in `status`.
  bool endsWithin(int& status) {
    for (int waited = 0; waited < 600; ++waited) {
      // The terminal closed: the program is ending, and is waited for.
      const bool open = readSome(100);
      int raw = 0;
      if (waitpid(pid_, &raw, open ? WNOHANG : 0) == pid_) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid_ = -1;
        for (int left = 0; left < 10 && readSome(10); ++left) {
        }
        return true;
      }
    }
    return false;
  }
  // What it showed, without the terminal's CRs.
  const std::string& shown() const { return shown_; }

 private:
  // False once the program has closed the terminal (it ended).
  bool readSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\r') shown_ += buffer[i];
    }
    return true;
  }

  int master_ = -1;
  int pid_ = -1;
  std::string shown_;
};

// What one build of a watch showed: the text between the `n`th line that
// says the window watches (`waiting`) and the next; the 0th, what came
// before the first.
inline std::string shownBuild(const std::string& shown, const std::string& waiting, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) at = shown.find(waiting, at) + waiting.size();
  return shown.substr(at, shown.find(waiting, at) - at);
}

#endif  // TESTS_TERMINAL_H_
