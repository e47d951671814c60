// A clock of the save watch that a test moves: each wait is a step of the
// time asked for, in which the step's action (a save) is done; Enter comes
// at `enterAt`.
#ifndef TESTS_STEP_CLOCK_H_
#define TESTS_STEP_CLOCK_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "frame/watch/watch_clock.h"

class StepClock : public frame::WatchClock {
 public:
  std::map<int, std::function<void()>> actions;
  int enterAt = 100;
  int step = 0;

  bool enterWithin(int ms) override {
    ++step;
    now_ += ms;
    auto it = actions.find(step);
    if (it != actions.end()) it->second();
    return step >= enterAt;
  }
  std::int64_t now() override { return now_; }
  std::string timeOfDay() override { return "12:00:0" + std::to_string(step % 10); }

 private:
  std::int64_t now_ = 0;
};

#endif  // TESTS_STEP_CLOCK_H_
