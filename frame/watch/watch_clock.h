// What the watch of saves waits on: Enter on the console, and the time.
#ifndef FRAME_WATCH_WATCH_CLOCK_H_
#define FRAME_WATCH_WATCH_CLOCK_H_

#include <cstdint>
#include <memory>
#include <string>

#include "frame/console/console.h"

namespace frame {

class WatchClock {
 public:
  virtual ~WatchClock() = default;
  // Waits at most `ms` milliseconds, or until Enter is pressed: returns
  // whether it was.
  virtual bool enterWithin(int ms) = 0;
  // Milliseconds from a fixed start, never going back.
  virtual std::int64_t now() = 0;
  // The local time of day, "10:42:07".
  virtual std::string timeOfDay() = 0;
};

// The system's clocks, and Enter on the input of `console`: a line ended
// there. Input that ends (a closed pipe, /dev/null) ends a window of the
// program's own (Console::ownWindow), where no one is left to press
// Enter; elsewhere it ends nothing, and the watch goes on until the
// program is stopped (Ctrl-C). Input that is not the process's own (a
// stream of a test) is read a line at a time, as it is there.
std::unique_ptr<WatchClock> systemClock(Console& console);

// The platform's part: waits at most `ms` milliseconds for a line ended on
// standard input (Enter at a console); a sleep when `open` is false, which
// it makes false when input has ended or is no console's (Windows).
bool enterOnStdin(int ms, bool& open);

}  // namespace frame

#endif  // FRAME_WATCH_WATCH_CLOCK_H_
