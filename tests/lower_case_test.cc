#include "frame/base/lower_case.h"

#include <gtest/gtest.h>

namespace frame {
namespace {

// Every letter of a name in lower case, one letter for one; what is no
// letter, or no UTF-8, as it was.
TEST(LowerCaseTest, LowersEveryLetterOfAName) {
  struct Case {
    const char* name;
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"ascii", "TRACK7.SC_", "track7.sc_"},
      {"polish", "\xC5\x81\xC3\x93\x44\xC5\xB9.sc_", "\xC5\x82\xC3\xB3\x64\xC5\xBA.sc_"},  // ŁÓDŹ
      {"german", "STRA\xC3\x9F\x45 \xC3\x84\xC3\x96\xC3\x9C",
       "stra\xC3\x9F\x65 \xC3\xA4\xC3\xB6\xC3\xBC"},
      {"greek", "\xCE\xA3\xCE\x91\xCE\xA0", "\xCF\x83\xCE\xB1\xCF\x80"},     // ΣΑΠ
      {"cyrillic", "\xD0\x9C\xD0\xA1\xD0\x9A", "\xD0\xBC\xD1\x81\xD0\xBA"},  // МСК
      {"no_letters", "1998 - \xE2\x82\xAC.sc_", "1998 - \xE2\x82\xAC.sc_"},  // €
      {"not_utf8", "A\xFF\xC3(B", "a\xFF\xC3(b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerCase(c.text), c.lower) << c.name;
  }
}

#ifndef _WIN32
// The table's own cases, where a row maps every other code point, a letter
// changes its length in bytes, or lies beyond the first 65536.
TEST(LowerCaseTest, TheTableCoversEveryKindOfRow) {
  EXPECT_EQ(lowerCase("\xC4\x80\xC4\x81\xC4\x82"), "\xC4\x81\xC4\x81\xC4\x83");  // ĀāĂ
  EXPECT_EQ(lowerCase("\xC4\xB0"), "i");                                         // İ
  EXPECT_EQ(lowerCase("\xE2\x84\xAA"), "k");                                     // the Kelvin sign
  EXPECT_EQ(lowerCase("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");                  // Deseret
  EXPECT_EQ(lowerCase("\xC3\xA9\xC3\xA0"), "\xC3\xA9\xC3\xA0");                  // already lower
}
#endif

}  // namespace
}  // namespace frame
