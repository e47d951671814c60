// Text at the edge to the system: UTF-8 that is well formed, and on
// Windows the conversions to and from UTF-16, which refuse what they cannot
// convert instead of changing the name.
#include "frame/base/windows_text.h"

#include <gtest/gtest.h>

#include "frame/base/diagnostic.h"
#include "frame/base/utf8.h"

#ifdef _WIN32
#include <windows.h>

#include "frame/files/os_file.h"
#include "tests/e2e_support.h"
#endif

namespace frame {
namespace {

TEST(Utf8Test, TellsWellFormedTextFromBytesInACodePage) {
  for (const char* good :
       {"", "track7.sc_", "\xC3\x89t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xA5"}) {
    EXPECT_TRUE(isValidUtf8(good)) << good;
  }
  for (const char* bad : {"\xC9t\xE9.sc_",     // cp1252
                          "\x90t\x82.sc_",     // cp850
                          "\xC3",              // cut short
                          "\xC0\xAF",          // overlong
                          "\xED\xA0\x80",      // a surrogate
                          "\xF4\x90\x80\x80",  // beyond U+10FFFF
                          "\xFF"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

// A buffer flushed in the middle of a letter holds back its first bytes
// only: what can never become a letter is not held.
TEST(Utf8Test, TheCompletePrefixLeavesOutAnUnfinishedLetterOnly) {
  struct Case {
    const char* bytes;
    std::size_t prefix;
  };
  for (const Case& c :
       {Case{"", 0}, Case{"ab", 2}, Case{"a\xC3\xA9", 3}, Case{"a\xC3", 1}, Case{"a\xE2\x82", 1},
        Case{"a\xE2\x82\xAC", 4}, Case{"a\xF0\x9F\x8E", 1}, Case{"\xF0\x9F\x8E\xA5", 4},
        Case{"a\xA9", 2},             // a byte that continues nothing
        Case{"\xC3\xA9\xA9\xA9", 4},  // too many to be held
        Case{"a\xFF", 2}}) {
    EXPECT_EQ(completeUtf8Prefix(c.bytes), c.prefix) << testing::PrintToString(c.bytes);
  }
}

#ifdef _WIN32
TEST(WindowsTextTest, RefusesWhatItCannotConvert) {
  EXPECT_EQ(fromWide(toWide("\xC3\x89t\xC3\xA9.sc_")), "\xC3\x89t\xC3\xA9.sc_");
  try {
    toWide("\xC9t\xE9.sc_");
    ADD_FAILURE() << "converted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.where().file, "\xC9t\xE9.sc_");
    EXPECT_EQ(f.where().message, "this name is not valid UTF-8 text, so Windows cannot use it");
  }
  try {
    fromWide(std::wstring(L"ab") + wchar_t(0xD800) + L"c.sc_");
    ADD_FAILURE() << "converted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.where().file, "ab?c.sc_");
  }
  EXPECT_FALSE(fromWideIfValid(std::wstring(1, wchar_t(0xDC00))));
}

TEST(WindowsTextTest, AFolderListingLeavesOutNamesItCannotConvert) {
  Scratch s;
  s.write("good.sc_", "");
  std::wstring bad = toWide(s.path("")) + wchar_t(0xD800) + L".sc_";
  HANDLE h = CreateFileW(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system takes no lone surrogate";
  CloseHandle(h);
  std::optional<std::vector<std::string>> names = listFolder(s.path(""));
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{"good.sc_"});
  DeleteFileW(bad.c_str());
}
#endif

}  // namespace
}  // namespace frame
