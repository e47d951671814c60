// The racy stamp: which write times are too close to the present for a
// stamp to tell a save during the read, and how long to wait for them.
#include "frame/watch/racy_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "tests/e2e_support.h"

namespace frame {
namespace {

constexpr std::int64_t kMs = 1000000, kS = 1000 * kMs;  // nanoseconds, as on POSIX

struct MarginCase {
  const char* name;
  std::int64_t written, volume, margin;
};

// The unit the time is kept to, and a tick of 20 ms more.
TEST(RacyStampTest, HowLongAFileStaysRacyAfterItsWrite) {
  const MarginCase cases[] = {
      {"a time of its own, a tick", 1000 * kS + 345678901, 0, 20 * kMs},
      {"a time of its own on exFAT", 1000 * kS + 340000000, 10 * kMs, 30 * kMs},
      {"a time of its own on FAT", 1000 * kS + 345678901, 2 * kS, 2 * kS + 20 * kMs},
      {"a whole odd second, a second", 1001 * kS, 0, kS + 20 * kMs},
      {"a whole even second, 2 seconds", 1002 * kS, 0, 2 * kS + 20 * kMs},
      {"a whole odd second on FAT, FAT's 2 seconds", 1001 * kS, 2 * kS, 2 * kS + 20 * kMs},
      {"a whole millisecond, a tick", 1000 * kS + 5 * kMs, 0, 20 * kMs},
      {"before 1970, a whole second", -1001 * kS, 0, kS + 20 * kMs},
  };
  for (const MarginCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(racyMargin(c.written, c.volume, kS), c.margin);
  }
  // FILETIME's 100 ns, from 1601: FAT's even seconds stay even.
  EXPECT_EQ(racyMargin((11644473600LL + 1700000000LL) * 10000000, 0, 10000000),
            2 * 10000000 + 200000);
}

struct WaitCase {
  const char* name;
  std::int64_t written, now, margin, cap, wait;
};

TEST(RacyStampTest, HowLongARacyFileIsWaitedFor) {
  constexpr std::int64_t w = 1000 * kS, cap = 3 * kS;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const WaitCase cases[] = {
      {"written long ago: no wait", w, w + 3600 * kS, 2 * kS, cap, 0},
      {"its margin just passed: no wait", w, w + 2 * kS, 2 * kS, cap, 0},
      {"a nanosecond short of it", w, w + 2 * kS - 1, 2 * kS, cap, 1},
      {"within FAT's 2 seconds: the rest of them", w, w + 500 * kMs, 2 * kS, cap, 1500 * kMs},
      {"at the write itself: the whole margin", w, w, 2 * kS, cap, 2 * kS},
      {"within a tick", w, w + 5 * kMs, 20 * kMs, cap, 15 * kMs},
      {"a tick past", w, w + 20 * kMs, 20 * kMs, cap, 0},
      {"ahead of the present, within the cap", w + kS, w, 20 * kMs, cap, kS + 20 * kMs},
      {"ahead by the cap exactly", w + cap - 2 * kS, w, 2 * kS, cap, cap},
      {"ahead beyond the cap: no wait", w + cap - 2 * kS + 1, w, 2 * kS, cap, 0},
      {"an hour ahead: no wait", w + 3600 * kS, w, 2 * kS, cap, 0},
      {"no cap left: no wait", w, w, 2 * kS, 0, 0},
      {"a time at the end of the clock", kMax, w, 2 * kS, cap, 0},
      {"a time at its start", kMin, w, 2 * kS, cap, 0},
      {"a present at the end of the clock", w, kMax, 2 * kS, cap, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(racyWait(c.written, c.now, c.margin, c.cap), c.wait);
  }
}

// On the disk of the tests: a file just written is stamped once its margin
// has passed; one written an hour ahead is stamped at once, as it is.
TEST(RacyStampTest, AFileJustWrittenIsStampedOnceItsMarginHasPassed) {
  Scratch s;
  s.write("t.sc_", "text");
  const std::string path = s.path("t.sc_");
  FileStamp stamp = steadyStamp(path);
  ASSERT_TRUE(stamp.exists);
  EXPECT_EQ(stamp, stampOf(path));
  EXPECT_GE(stampNow(),
            stamp.written + racyMargin(stamp.written, volumeTimeUnit(path), kStampPerSecond));

  namespace fs = std::filesystem;
  fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() + std::chrono::hours(1));
  stamp = steadyStamp(path);
  EXPECT_EQ(stamp, stampOf(path));
  EXPECT_LT(stampNow(), stamp.written);

  EXPECT_FALSE(steadyStamp(s.path("gone.sc_")).exists);
}

}  // namespace
}  // namespace frame
