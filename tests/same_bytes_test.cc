// The printer of EXPECT_BYTES_EQ and EXPECT_FILES_EQ: a failure names the
// first byte that differs and the sizes, and shows the bytes around it.
#include "tests/same_bytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Calls the formatter behind EXPECT_BYTES_EQ directly, so the failure text comes back as a string
// to compare and the mismatch itself fails no test. Equal inputs do fail the calling test here.
std::string failureOf(const std::string& a, const std::string& b) {
  testing::AssertionResult r = sameBytes("a", "b", a, b);
  EXPECT_FALSE(r);
  return r.message();
}

TEST(SameBytesTest, EqualBytesPass) {
  // The explicit length keeps both bytes: without it the string would end at the NUL and be empty.
  EXPECT_TRUE(sameBytes("a", "b", std::string("\0x", 2), std::string("\0x", 2)));
  EXPECT_TRUE(sameBytes("a", "b", "", ""));
}

TEST(SameBytesTest, AFailureNamesTheFirstDifferenceAndShowsTheBytesAroundIt) {
  // 40 bytes that differ at byte 20 only: shown from byte 4 to byte 35.
  std::string a(40, 'x');
  std::string b = a;
  b[20] = '\x01';
  a[20] = 'y';
  // The window runs from 20 - 16 = 4 up to, not including, 20 + 16 = 36; that is within the 40
  // bytes, so no "(end)" appears. The mark stands behind 5 columns of label and 16 bytes of 3
  // columns each: 53 spaces.
  EXPECT_EQ(failureOf(a, b),
            "Expected equal bytes:\n"
            "a is 40 bytes, b is 40 bytes; they differ first at byte 20, shown from byte 4 on:\n"
            "  a  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 79 78 78 78 78 78 78 78 78 78 "
            "78 78 78 78 78 78 \n"
            "  b  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 01 78 78 78 78 78 78 78 78 78 "
            "78 78 78 78 78 78 \n"
            "                                                     ^^\n"
            "  a  \"xxxxxxxxxxxxxxxxyxxxxxxxxxxxxxxx\"\n"
            "  b  \"xxxxxxxxxxxxxxxx\\x01xxxxxxxxxxxxxxx\"\n");
}

TEST(SameBytesTest, BytesThatEndFirstDifferWhereTheyEnd) {
  // The first string is a prefix of the second, so the comparison stops at the shorter length, 4.
  // The window would reach byte 20, past both ends, so both sides show "(end)".
  const std::string message = failureOf("ab\r\n", std::string("ab\r\n\0", 5));
  EXPECT_NE(message.find("a is 4 bytes, b is 5 bytes; they differ first at byte 4, shown from "
                         "byte 0 on:\n"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("  a  61 62 0d 0a (end)\n"), std::string::npos) << message;
  EXPECT_NE(message.find("  a  \"ab\\r\\n\" (end)\n"), std::string::npos) << message;
  EXPECT_NE(message.find("  b  \"ab\\r\\n\\x00\" (end)\n"), std::string::npos) << message;
}

TEST(SameBytesTest, FilesNameWhatOnlyOneSideHasAndTheFirstFileThatDiffers) {
  // The maps are walked in name order, so t.scr is met before u and is the one shown in detail.
  const std::map<std::string, std::string> now{{"t.scr", "new"}, {"t.tmp", ""}, {"u", "1"}};
  const std::map<std::string, std::string> meant{
      {"t.scr", "old"}, {"t.scr.bak", "old"}, {"u", "2"}};
  testing::AssertionResult r = sameFiles("now", "meant", now, meant);
  ASSERT_FALSE(r);
  const std::string message = r.message();
  EXPECT_NE(message.find("  only now has t.tmp\n"), std::string::npos) << message;
  EXPECT_NE(message.find("  only meant has t.scr.bak\n"), std::string::npos) << message;
  EXPECT_NE(message.find("  t.scr differs: t.scr in now is 3 bytes, t.scr in meant is 3 bytes; "
                         "they differ first at byte 0"),
            std::string::npos)
      << message;
  // The line break right after "differs" shows that a second differing file is named without its
  // bytes.
  EXPECT_NE(message.find("  u differs\n"), std::string::npos) << message;
  EXPECT_TRUE(sameFiles("now", "meant", now, now));
}

}  // namespace
