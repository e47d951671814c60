// The watch of saves, measured as a user meets it: a program started with
// --watch on a pseudo-terminal of its own, its info file saved in place
// (written and closed, as an editor saves), and the time from the close to
// the line under the build that the window shows when the build is done.
// Then the program is left alone with nothing saved, and the times the
// system woke it meanwhile are counted (its context switches): a watch
// that waits on notices wakes for none.
#ifndef BENCH_WATCH_LATENCY_H_
#define BENCH_WATCH_LATENCY_H_

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct WatchFigures {
  bool measured = false;
  std::string why;            // when not measured
  std::vector<double> saves;  // milliseconds from each save to its line
  double medianMs = 0;
  long idleWakeups = 0;  // while nothing changed, over idleSeconds
  double idleSeconds = 0;
};

// Runs `program --watch info` in `dir`, saves `info` `saves` times with
// `texts` in turn (each other than the one before), then leaves it idle
// for `idleSeconds`, and ends it with Enter.
WatchFigures measureWatch(const std::string& program, const std::filesystem::path& dir,
                          const std::string& info, const std::vector<std::string>& texts, int saves,
                          double idleSeconds);

}  // namespace bench

#endif  // BENCH_WATCH_LATENCY_H_
