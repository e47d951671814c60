// The racy stamp: which write times are too close to the present for a
// stamp to tell a save during the read, and how such a save is told.
#include "frame/watch/racy_stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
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

struct RacyCase {
  const char* name;
  std::int64_t written, now, margin;
  bool racy;
};

TEST(RacyStampTest, WhichWriteTimesAreRacy) {
  constexpr std::int64_t w = 1000 * kS;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const RacyCase cases[] = {
      {"written long ago", w, w + 3600 * kS, 2 * kS, false},
      {"its margin just passed", w, w + 2 * kS, 2 * kS, false},
      {"a nanosecond short of it", w, w + 2 * kS - 1, 2 * kS, true},
      {"at the write itself", w, w, 2 * kS, true},
      {"within a tick", w, w + 5 * kMs, 20 * kMs, true},
      {"a tick past", w, w + 20 * kMs, 20 * kMs, false},
      {"ahead of the present", w + kS, w, 20 * kMs, true},
      {"an hour ahead", w + 3600 * kS, w, 2 * kS, true},
      {"a time at the end of the clock", kMax, w, 2 * kS, true},
      {"a time at its start", kMin, w, 2 * kS, false},
      {"a present at the end of the clock", w, kMax, 2 * kS, false},
  };
  for (const RacyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isRacy(c.written, c.now, c.margin), c.racy);
  }
  // No volume's margin is wider.
  for (std::int64_t written : {w, w + kS, w + 345678901}) {
    EXPECT_LE(racyMargin(written, 2 * kS, kS), widestMargin(kS));
  }
}

// The digest tells texts of one length apart, wherever they differ, and
// gives the same value however the bytes come in pieces; digestOf() takes
// the first bytes of a file, in files longer than a block of its read too.
TEST(RacyStampTest, TheDigestTellsTextsOfOneLengthApart) {
  const std::string text(200 * 1024 + 5, 'x');
  auto digest = [](const std::string& bytes, std::size_t piece) {
    ByteDigest d;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      d.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return d.value();
  };
  const std::uint64_t whole = digest(text, text.size());
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{4097}}) {
    EXPECT_EQ(digest(text, piece), whole) << piece;
  }
  for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{64 * 1024}, text.size() - 1}) {
    std::string other = text;
    other[at] = 'y';
    EXPECT_NE(digest(other, 4096), whole) << at;
  }
  EXPECT_NE(digest("", 1), digest(std::string(1, '\0'), 1));
  EXPECT_NE(digest(std::string(7, '\0'), 7), digest(std::string(8, '\0'), 8));
  Scratch s;
  s.write("a", text + "more");
  EXPECT_EQ(digestOf(s.path("a"), text.size()).value(), whole);
  EXPECT_EQ(digestOf(s.path("a"), 1 << 30).length(), text.size() + 4);
}

// On the disk of the tests: a file written just now, read (as the reader
// shows the witness what it read), then saved again in place with the same
// length and a stamp that shows nothing of it, as a coarse clock leaves
// it, is told by its bytes; one untouched, saved back as it was, changed only behind
// what was read, or replaced by another file, is no change of the bytes
// read. Nothing waits.
TEST(RacyStampTest, ASaveThatKeepsTheStampIsToldByTheBytes) {
  Scratch s;
  const std::string path = s.path("t.sc_");
  struct Case {
    const char* name;
    std::string read;   // what the reader took
    std::string saved;  // written after the read, "" for none
    bool byRename;
    bool changed;
  };
  for (const Case& c : {Case{"untouched", "text", "", false, false},
                        Case{"saved in place, the same length", "text", "TEXT", false, true},
                        Case{"torn: the front read before the save", "teXT", "TEXT", false, true},
                        Case{"saved back as it was", "text", "text", false, false},
                        Case{"changed behind what was read", "te", "teXT", false, false},
                        Case{"renamed over", "text", "TEXT", true, false}}) {
    SCOPED_TRACE(c.name);
    s.write("t.sc_", "text");
    ReadStamp before = stampBeforeRead(path);
    ASSERT_TRUE(before.stamp.exists);
    ASSERT_NE(before.witness, nullptr);
    ASSERT_EQ(ReadWitness::of(path), before.witness.get());
    EXPECT_EQ(ReadWitness::of(s.path("other.sc_")), nullptr);
    before.witness->saw(c.read.data(), c.read.size());
    if (!c.saved.empty()) {
      s.write(c.byRename ? "new" : "t.sc_", c.saved);
      if (c.byRename) {
        std::filesystem::rename(std::filesystem::u8path(s.path("new")),
                                std::filesystem::u8path(path));
      } else {
        // The stamp as a coarse clock leaves it: a save in place within
        // the unit of the write before shows nothing else.
        before.stamp = stampOf(path);
      }
    }
    EXPECT_EQ(changedSinceRead(before, path), c.changed);
  }
  // Written long ago: the stamp alone, no witness.
  namespace fs = std::filesystem;
  fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(stampBeforeRead(path).witness, nullptr);
  // An hour ahead: racy, whatever the present.
  fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_NE(stampBeforeRead(path).witness, nullptr);
  EXPECT_FALSE(stampBeforeRead(s.path("gone.sc_")).stamp.exists);
}

}  // namespace
}  // namespace frame
