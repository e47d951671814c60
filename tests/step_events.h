// What the save watch waits on, moved by a test: each wait is a step of at
// most 100 ms of a clock of its own, in which the step's action (a save)
// is done; the system's notices are made up from the stamps of the files
// followed (any change, told as a write that ended); a line is typed at
// `lines`' steps, Enter alone at `enterAt`.
#ifndef TESTS_STEP_EVENTS_H_
#define TESTS_STEP_EVENTS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/files/file_stamp.h"
#include "frame/watch/watch_events.h"

class StepEvents : public frame::WatchEvents {
 public:
  std::map<int, std::function<void()>> actions;
  std::map<int, std::string> lines;
  int enterAt = 100;
  int step = 0;

  bool follow(std::size_t file, const std::string& path) override {
    if (paths_.size() <= file) paths_.resize(file + 1);
    if (seen_.size() <= file) seen_.resize(file + 1);
    paths_[file] = path;
    seen_[file] = frame::stampOf(path);
    return true;
  }
  Woken wait(std::int64_t ms) override {
    ++step;
    now_ += ms < 0 || ms > 100 ? 100 : ms;
    auto it = actions.find(step);
    if (it != actions.end()) it->second();
    Woken w;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      frame::FileStamp s = frame::stampOf(paths_[i]);
      if (s != seen_[i]) w.touched.push_back({i, true, true});
      seen_[i] = s;
    }
    auto line = lines.find(step);
    if (line != lines.end()) w.line = line->second;
    if (step >= enterAt) w.line = "";
    return w;
  }
  bool beingWritten(const std::string&) override { return false; }
  std::int64_t now() override { return now_; }
  std::string timeOfDay() override { return "12:00:0" + std::to_string(step % 10); }

 private:
  std::int64_t now_ = 0;
  std::vector<std::string> paths_;
  std::vector<frame::FileStamp> seen_;
};

#endif  // TESTS_STEP_EVENTS_H_
