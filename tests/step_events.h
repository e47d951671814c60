// What the save watch waits on, moved by a test: each wait is a step of at
// most 100 ms of a clock of its own, in which the step's action (a save)
// is done; the system's notices are made up from the stamps of the files
// followed (any change, told as a write that ended); a line is typed at
// `lines`' steps, Enter alone at `enterAt`, the key offered pressed at
// `keysAt` (pressed where none is offered, it does nothing); what the
// editor was asked to open is kept in `edited`.
#ifndef TESTS_STEP_EVENTS_H_
#define TESTS_STEP_EVENTS_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/files/file_stamp.h"
#include "frame/watch/watch_events.h"

class StepEvents : public frame::WatchEvents {
 public:
  std::map<int, std::function<void()>> actions;
  std::map<int, std::string> lines;
  int enterAt = 100;
  std::vector<int> keysAt;
  int step = 0;
  std::vector<std::string> edited;
  char offered = 0;  // the key offered at the last wait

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
    w.key = offered != 0 && std::find(keysAt.begin(), keysAt.end(), step) != keysAt.end();
    return w;
  }
  void offerKey(char key) override { offered = key; }
  std::optional<frame::Failure> edit(const std::string& path) override {
    edited.push_back(path);
    return std::nullopt;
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
