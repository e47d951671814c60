/*
 * Gives the watch its elapsed milliseconds from the steady clock, which no change of the system's
 * time moves, and the local time of day as text.
 */
#include "frame/watch_clock.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace frame {
namespace {

class SystemClock : public WatchClock {
 public:
  explicit SystemClock(bool ownInput) : open_(ownInput) {}

  bool enterWithin(int ms) override { return enterOnStdin(ms, open_); }

  std::int64_t now() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::string timeOfDay() override {
    std::time_t t = std::time(nullptr);
    // Stays empty when the local time cannot be had.
    char text[16] = "";
    if (const std::tm* local = std::localtime(&t))
      std::strftime(text, sizeof text, "%H:%M:%S", local);
    return text;
  }

 private:
  bool open_;
};

}  // namespace

std::unique_ptr<WatchClock> systemClock(Console& console) {
  // Compared by address: a console reading any other stream starts with open_ false.
  return std::make_unique<SystemClock>(&console.in == &std::cin);
}

}  // namespace frame
