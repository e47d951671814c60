#include "frame/watch/watch_clock.h"

#include <chrono>
#include <ctime>
#include <iostream>

#include "frame/console/input_line.h"

namespace frame {
namespace {

class SystemClock : public WatchClock {
 public:
  explicit SystemClock(Console& console)
      : console_(console), own_(&console.in == &std::cin), endsWithInput_(console.ownWindow) {}

  bool enterWithin(int ms) override {
    if (!own_) {
      // A stream of the caller's (a test's): a line in it is Enter, and
      // nothing more can come once it has ended.
      if (console_.in.peek() == std::char_traits<char>::eof()) return endsWithInput_ || sleep(ms);
      readInputLine(console_);
      return true;
    }
    bool wasOpen = open_;
    if (enterOnStdin(ms, open_)) return true;
    // A window of the program's own whose input has ended is gone: there
    // is no one left to press Enter.
    return wasOpen && !open_ && endsWithInput_;
  }

  std::int64_t now() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::string timeOfDay() override {
    std::time_t t = std::time(nullptr);
    char text[16] = "";
    if (const std::tm* local = std::localtime(&t)) {
      std::strftime(text, sizeof text, "%H:%M:%S", local);
    }
    return text;
  }

 private:
  static bool sleep(int ms) {
    bool open = false;  // nothing to read: a sleep
    enterOnStdin(ms, open);
    return false;
  }

  Console& console_;
  bool own_;
  bool endsWithInput_;
  bool open_ = true;
};

}  // namespace

std::unique_ptr<WatchClock> systemClock(Console& console) {
  return std::make_unique<SystemClock>(console);
}

}  // namespace frame
