#include "ostrel/scr_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/little_endian.h"
#include "ostrel/scr_file.h"
#include "tests/by_name.h"
#include "tests/info_text.h"

namespace ostrel {
namespace {

ScrInfo parse(const std::string& text, frame::Warnings* warnings = nullptr) {
  frame::Warnings local;
  frame::LineReader reader = frame::LineReader::fromText(text, "t.sc_");
  return readScrInfo(reader, warnings ? *warnings : local);
}

// The SCR file of `text` as its 32-bit fields.
std::vector<std::int32_t> scrFields(const std::string& text) {
  std::string bytes = encodeScr(parse(text));
  EXPECT_EQ(bytes.size() % 4, 0u);
  std::vector<std::int32_t> fields;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    fields.push_back(static_cast<std::int32_t>(frame::getFixed32(bytes.data() + i)));
  }
  return fields;
}

TEST(ScrFileTest, OneEntryIsTheTwentyFourBytesOfTheLayout) {
  std::string bytes = encodeScr(parse(scrHeader("1", {"1"}) + scrEntry(1, 2, 3, 4)));
  EXPECT_EQ(bytes, std::string("\x01\0\0\0\x01\0\0\0"
                               "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0",
                               24));
}

struct LayoutCase {
  const char* name;
  std::string text;
  std::vector<std::int32_t> fields;  // of the SCR file
  std::size_t warnings;
};

class ScrLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScrLayoutTest, ReadsTheLayout) {
  frame::Warnings warnings;
  parse(GetParam().text, &warnings);
  EXPECT_EQ(scrFields(GetParam().text), GetParam().fields);
  EXPECT_EQ(warnings.list().size(), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScrLayoutTest,
    testing::Values(
        LayoutCase{"no_keyword", "just text\r\nnumber of camera views 2\r\n", {0, 0}, 1},
        LayoutCase{"empty_file", "", {0, 0}, 1},
        LayoutCase{"two_views_in_file_order",
                   scrHeader("2", {"2", "3"}) + scrEntries(5),
                   {2, 2, 3, 1, 0, 0, -1, 2, 0, 0, -2, 3, 0, 0, -3, 4, 0, 0, -4, 5, 0, 0, -5},
                   0},
        // One view: the line behind the first count is the skipped one.
        LayoutCase{"one_view_skips_line_after_count",
                   scrHeader("1", {"1", "7"}) + scrEntries(1).substr(7),
                   {1, 1, 1, 0, 0, -1},
                   0},
        LayoutCase{"view_count_0_still_reads_entries",
                   scrHeader("0", {"3"}) + scrEntries(3),
                   {0, 3, 1, 0, 0, -1, 2, 0, 0, -2, 3, 0, 0, -3},
                   0},
        LayoutCase{"view_count_3_writes_two_views",
                   scrHeader("3", {"1", "1"}) + scrEntries(2),
                   {3, 1, 1, 1, 0, 0, -1, 2, 0, 0, -2},
                   1},
        LayoutCase{"negative_view_count_is_two_views",
                   scrHeader("-1", {"0", "1"}) + scrEntries(1),
                   {-1, 0, 1, 1, 0, 0, -1},
                   1},
        LayoutCase{"lines_behind_the_last_entry_unread",
                   scrHeader("1", {"1"}) + scrEntries(1) + "garbage\r\n",
                   {1, 1, 1, 0, 0, -1},
                   0},
        // The number stands at column 24 of the line, whatever is before the keyword.
        LayoutCase{"text_before_keyword",
                   "*NUMBER OF CAMERA VIEWS 2" + std::string(22, ' ') + "9\r\n" +
                       at("entries", 24, "0") + at("entries", 24, "0") + "-\r\n",
                   {2, 0, 0},
                   0},
        LayoutCase{"fifty_entries_fit", scrHeader("2", {"25", "25"}) + scrEntries(50),
                   [] {
                     std::vector<std::int32_t> f{2, 25, 25};
                     for (int i = 1; i <= 50; ++i) f.insert(f.end(), {i, 0, 0, -i});
                     return f;
                   }(),
                   0},
        LayoutCase{"missing_closing_line_at_the_end",
                   scrHeader("1", {"1"}) + scrEntry(5, 6, 7, 8).substr(0, 9 + 4 * 36),
                   {1, 1, 5, 6, 7, 8},
                   0},
        LayoutCase{"no_number_reads_0_with_a_warning",
                   scrHeader("1", {"1"}) + "e\r\n\r\n" + at("  field", 33, "x") +
                       at("  field", 33, "2") + "short\r\n" + at("  field", 33, "4") + "-\r\n",
                   {1, 1, 0, 2, 0, 4},
                   2},
        LayoutCase{"wrapping_number_warns",
                   scrHeader("1", {"1"}) + scrEntry(0, 0, 0, 0).substr(0, 9) +
                       at("f", 33, "4294967297") + at("f", 33, "-1") + at("f", 33, "0") +
                       at("f", 33, "0"),
                   {1, 1, 1, -1, 0, 0},
                   1},
        // A 100-character line is two lines for the layout.
        LayoutCase{"long_skipped_line_counts_twice",
                   scrHeader("1", {"1"}) + std::string(100, '#') + "\r\n" + at("f", 33, "1") +
                       at("f", 33, "2") + at("f", 33, "3") + at("f", 33, "4"),
                   {1, 1, 1, 2, 3, 4},
                   1}),
    ByName());

TEST(ScrInfoTest, WarningsSayWhatIsOdd) {
  frame::Warnings warnings;
  parse(scrHeader("3", {"0", "0"}), &warnings);
  parse("nothing here\r\n", &warnings);
  ASSERT_EQ(warnings.list().size(), 2u);
  EXPECT_EQ(warnings.list()[0].line, 2);
  EXPECT_EQ(warnings.list()[0].message, "the view count is 3: only two views are read and written");
  EXPECT_EQ(warnings.list()[1].line, 0);
  EXPECT_EQ(warnings.list()[1].message,
            "no line holds \"NUMBER OF CAMERA VIEWS\" in capitals, so the SCR file gets no views");
}

struct ErrorCase {
  const char* name;
  std::string text;
  long line;
  std::string message;
};

class ScrErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScrErrorTest, NamesTheLine) {
  try {
    parse(GetParam().text);
    ADD_FAILURE() << "no error";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, "t.sc_");
    EXPECT_EQ(f.where().line, GetParam().line);
    EXPECT_EQ(f.where().message, GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ScrErrorTest,
    testing::Values(
        ErrorCase{"fifty_one_in_view_1", scrHeader("1", {"51"}) + scrEntries(51), 3,
                  "view 1 has 51 entries, but an SCR file holds at most 50 view entries"},
        ErrorCase{"negative_count_is_far_too_many", scrHeader("1", {"-1"}), 3,
                  "view 1 has -1 (4294967295 as a count) entries, but an SCR file holds at most 50 "
                  "view entries"},
        ErrorCase{"fifty_one_in_both", scrHeader("2", {"30", "21"}) + scrEntries(51), 4,
                  "views 1 and 2 have 51 entries in all, but an SCR file holds at most 50 view "
                  "entries"},
        ErrorCase{"negative_second_count", scrHeader("2", {"1", "-1"}), 4,
                  "view 2 has -1 (4294967295 as a count) entries, but an SCR file holds at most 50 "
                  "view entries"},
        ErrorCase{"ends_before_first_count", "NUMBER OF CAMERA VIEWS: 1\r\n", 2,
                  "the file ends before the entry count of view 1"},
        ErrorCase{"ends_before_second_count", scrHeader("2", {"1"}).substr(0, 56), 4,
                  "the file ends before the entry count of view 2"},
        ErrorCase{
            "ends_inside_an_entry",
            scrHeader("2", {"1", "2"}) + scrEntries(2) + scrEntry(9, 9, 9, 9).substr(0, 9 + 36 * 2),
            24, "the file ends before field 3 of entry 2 of view 2"},
        ErrorCase{"ends_before_an_entry", scrHeader("1", {"2"}) + scrEntries(1), 12,
                  "the file ends before field 1 of entry 2 of view 1; line 3 says 2 entries for "
                  "view 1: make it 1, or add the entry"}),
    ByName());

}  // namespace
}  // namespace ostrel
