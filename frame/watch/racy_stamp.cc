#include "frame/watch/racy_stamp.h"

#include <algorithm>

namespace frame {

std::int64_t racyMargin(std::int64_t written, std::int64_t volume, std::int64_t perSecond) {
  std::int64_t unit = volume;
  if (written % (2 * perSecond) == 0) {
    unit = std::max(unit, 2 * perSecond);
  } else if (written % perSecond == 0) {
    unit = std::max(unit, perSecond);
  }
  return unit + perSecond / 50;  // 20 ms: a tick of 100 Hz, the slowest, and more
}

std::int64_t racyWait(std::int64_t written, std::int64_t now, std::int64_t margin,
                      std::int64_t cap) {
  // The distance between the two, in unsigned arithmetic: a time far off
  // either way (a clock set wrong) would overflow a signed one.
  const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
  std::uint64_t apart = now >= written ? u(now) - u(written) : u(written) - u(now);
  std::int64_t wait;
  if (now >= written) {
    if (apart >= u(margin)) return 0;
    wait = margin - static_cast<std::int64_t>(apart);
  } else {
    if (apart > u(cap)) return 0;
    wait = static_cast<std::int64_t>(apart) + margin;
  }
  return wait <= cap ? wait : 0;
}

FileStamp steadyStamp(const std::string& path) {
  FileStamp stamp = stampOf(path);
  if (!stamp.exists) return stamp;
  const std::int64_t volume = volumeTimeUnit(path);
  std::int64_t left = 3 * kStampPerSecond;
  // Saved again while it waits, it may be racy again: waited for again,
  // within what is left of the cap.
  for (;;) {
    std::int64_t wait = racyWait(stamp.written, stampNow(),
                                 racyMargin(stamp.written, volume, kStampPerSecond), left);
    if (wait == 0) return stamp;
    sleepStampTime(wait);
    left -= wait;
    stamp = stampOf(path);
    if (!stamp.exists) return stamp;
  }
}

}  // namespace frame
