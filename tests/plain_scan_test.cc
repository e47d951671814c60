// The scan for plain text, against a loop that looks at one byte at a
// time: the same plain start and the same newlines, for texts that put each
// byte that ends plain text at every place of the scan's steps (its first
// and last bytes, across the 32 and 64 bytes of a step, at the very end),
// for keywords of one to four letters looked for exactly or in any case,
// and for more keywords than the scan takes.
#include "frame/text/plain_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/base/ascii.h"

namespace frame {
namespace {

// The plain start as its contract words it, byte by byte.
PlainScan plainLoop(const std::string& text, const std::vector<std::string_view>& keywords,
                    bool anyCase) {
  const bool none =
      keywords.size() > Marks::kMost ||
      std::any_of(keywords.begin(), keywords.end(), [](std::string_view k) { return k.empty(); });
  PlainScan scan;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1A' || c == '\0' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      break;
    bool keyword = false;
    for (std::string_view k : none ? std::vector<std::string_view>{} : keywords) {
      std::string_view here = std::string_view(text).substr(i, k.size());
      keyword = keyword || (anyCase ? equalNoCase(here, k.substr(0, here.size()))
                                    : here == k.substr(0, here.size()));
    }
    if (keyword) break;
    if (c == '\n') ++scan.newlines;
    ++scan.bytes;
  }
  return scan;
}

TEST(PlainScanTest, FindsWhatALoopOverEachByteFinds) {
  struct Keywords {
    std::vector<std::string_view> words;
    bool anyCase;
  };
  const std::vector<Keywords> lookedFor = {
      {{}, false},
      {{"Camera"}, false},
      {{"C"}, false},
      {{"NUMBER OF CAMERA VIEWS", "number"}, true},
      {{"ab", "Cd", "eF", "gh"}, true},
      {{"a", "b", "c", "d", "e"}, false},  // more than the scan takes: none
      {{"x", ""}, false},                  // an empty one: none
  };
  const std::vector<std::string> enders = {"\x1A",   std::string(1, '\0'),
                                           "\r",     "\rx",
                                           "camera", "CAMERA",
                                           "Camera", "Cam",
                                           "C",      "AB",
                                           "gH",     "number ",
                                           "NUMBER", "\r\n"};
  std::string base;
  for (int i = 0; base.size() < 300; ++i) base += "line " + std::to_string(i) + " : 12\r\n";
  for (const std::string& ender : enders) {
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32},
                           std::size_t{33}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                           std::size_t{127}, std::size_t{128}, std::size_t{190}}) {
      // The ender at `at`, and as the very last bytes of a text of `at`
      // bytes in all.
      for (bool last : {false, true}) {
        std::string text = base.substr(0, at) + ender + (last ? "" : base.substr(at));
        for (const Keywords& k : lookedFor) {
          SCOPED_TRACE(testing::PrintToString(ender) + " at " + std::to_string(at) +
                       (last ? ", last" : "") + ", " + std::to_string(k.words.size()) +
                       " keywords");
          // A copy of its own, so that a read past its end is one past
          // an allocation.
          std::unique_ptr<char[]> bytes(new char[text.size()]);
          std::copy(text.begin(), text.end(), bytes.get());
          PlainScan want = plainLoop(text, k.words, k.anyCase);
          PlainScan got =
              scanPlain(bytes.get(), text.size(), Marks(k.words.data(), k.words.size(), k.anyCase));
          EXPECT_EQ(got.bytes, want.bytes);
          EXPECT_EQ(got.newlines, want.newlines);
        }
      }
    }
  }
}

// Long runs of plain lines: the newlines counted in the scan's lanes are
// summed before a lane can overflow.
TEST(PlainScanTest, CountsTheNewlinesOfALongPlainRun) {
  for (std::size_t lines : {std::size_t{255}, std::size_t{256}, std::size_t{20000}}) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += i % 3 == 0 ? "\n" : "ab\r\n";
    PlainScan scan = scanPlain(text.data(), text.size(), Marks(nullptr, 0, false));
    EXPECT_EQ(scan.bytes, text.size());
    EXPECT_EQ(scan.newlines, lines);
  }
}

}  // namespace
}  // namespace frame
