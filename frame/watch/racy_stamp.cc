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

std::int64_t widestMargin(std::int64_t perSecond) { return 2 * perSecond + perSecond / 50; }

bool isRacy(std::int64_t written, std::int64_t now, std::int64_t margin) {
  // In unsigned arithmetic: a time far off either way (a clock set wrong)
  // would overflow a signed one.
  if (now < written) return true;
  const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
  return u(now) - u(written) < u(margin);
}

ReadStamp stampBeforeRead(const std::string& path) {
  ReadStamp before;
  before.stamp = stampOf(path);
  if (!before.stamp.exists) return before;
  const std::int64_t now = stampNow();
  // The volume is asked only for a time recent enough that it matters.
  if (!isRacy(before.stamp.written, now, widestMargin(kStampPerSecond))) return before;
  const std::int64_t margin =
      racyMargin(before.stamp.written, volumeTimeUnit(path), kStampPerSecond);
  if (isRacy(before.stamp.written, now, margin))
    before.witness = std::make_unique<ReadWitness>(path);
  return before;
}

bool changedSinceRead(const ReadStamp& before, const std::string& path) {
  FileStamp now = stampOf(path);
  bool same = now.exists && now.volume == before.stamp.volume && now.file == before.stamp.file;
  if (!same) return false;
  if (now != before.stamp) return true;
  if (!before.witness) return false;
  const ByteDigest& read = before.witness->digest();
  if (read.length() == 0)
    return false;  // nothing read: nothing built from a mix (the stamp tells a save)
  return digestOf(path, read.length()).value() != read.value();
}

}  // namespace frame
