#include "ostrel/scr_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/base/little_endian.h"
#include "ostrel/scr_file.h"
#include "tests/by_name.h"
#include "tests/info_text.h"
#include "tests/valid_files.h"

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

// The warnings of a file, each as "line: message", in the order given.
std::vector<std::string> warningsOf(const std::string& text) {
  frame::Warnings warnings;
  parse(text, &warnings);
  std::vector<std::string> list;
  for (const frame::Diagnostic& d : warnings.list()) {
    list.push_back(std::to_string(d.line) + ": " + d.message);
  }
  return list;
}

struct LayoutCase {
  const char* name;
  std::string text;
  std::vector<std::int32_t> fields;   // of the SCR file
  std::vector<std::string> warnings;  // "line: message"
};

class ScrLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScrLayoutTest, ReadsTheLayout) {
  EXPECT_EQ(scrFields(GetParam().text), GetParam().fields);
  EXPECT_EQ(warningsOf(GetParam().text), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScrLayoutTest,
    testing::Values(
        LayoutCase{"no_keyword",
                   "just text\r\nnumber of camera views 2\r\n",
                   {0, 0},
                   {"2: the SCR file gets no views: write \"NUMBER OF CAMERA VIEWS\" in capitals"}},
        LayoutCase{"empty_file",
                   "",
                   {0, 0},
                   {"0: no line holds \"NUMBER OF CAMERA VIEWS\" in capitals, so the SCR file gets "
                    "no views"}},
        LayoutCase{"two_views_in_file_order",
                   scrHeader("2", {"2", "3"}) + scrEntries(5),
                   {2, 2, 3, 1, 0, 0, -1, 2, 0, 0, -2, 3, 0, 0, -3, 4, 0, 0, -4, 5, 0, 0, -5},
                   {}},
        // One view: the line behind the first count is the skipped one.
        LayoutCase{"one_view_skips_line_after_count",
                   scrHeader("1", {"1", "7"}) + withoutLine(scrEntries(1), kEntryTitleLine),
                   {1, 1, 1, 0, 0, -1},
                   {}},
        LayoutCase{"view_count_0_still_reads_entries",
                   scrHeader("0", {"3"}) + scrEntries(3),
                   {0, 3, 1, 0, 0, -1, 2, 0, 0, -2, 3, 0, 0, -3},
                   {}},
        LayoutCase{"view_count_3_writes_two_views",
                   scrHeader("3", {"1", "1"}) + scrEntries(2),
                   {3, 1, 1, 1, 0, 0, -1, 2, 0, 0, -2},
                   {"2: the view count is 3: only two views are read and written"}},
        LayoutCase{"negative_view_count_is_two_views",
                   scrHeader("-1", {"0", "1"}) + scrEntries(1),
                   {-1, 0, 1, 1, 0, 0, -1},
                   {"2: the view count is -1 (4294967295 as a count): only two views are read and "
                    "written"}},
        LayoutCase{"lines_behind_the_last_entry_unread",
                   scrHeader("1", {"1"}) + scrEntries(1) + "garbage\r\n",
                   {1, 1, 1, 0, 0, -1},
                   {}},
        // The number stands at column 24 of the line, whatever is before the keyword.
        LayoutCase{"text_before_keyword",
                   "*NUMBER OF CAMERA VIEWS 2" + std::string(22, ' ') + "9\r\n" +
                       at("entries", 24, "0") + at("entries", 24, "0") + "-\r\n",
                   {2, 0, 0},
                   {}},
        LayoutCase{"fifty_entries_fit",
                   scrHeader("2", {"25", "25"}) + scrEntries(50),
                   [] {
                     std::vector<std::int32_t> f{2, 25, 25};
                     for (int i = 1; i <= 50; ++i) f.insert(f.end(), {i, 0, 0, -i});
                     return f;
                   }(),
                   {}},
        LayoutCase{"missing_closing_line_at_the_end",
                   scrHeader("1", {"1"}) + withoutLine(scrEntry(5, 6, 7, 8), kEntryClosingLine),
                   {1, 1, 5, 6, 7, 8},
                   {}},
        LayoutCase{"no_number_reads_0_with_a_warning",
                   scrHeader("1", {"1"}) + "e\r\n\r\n" + at("  field", 33, "x") +
                       at("  field", 33, "2") + "short\r\n" + at("  field", 33, "4") + "-\r\n",
                   {1, 1, 0, 2, 0, 4},
                   {"7: field 1 of entry 1 of view 1 is read as 0: no number stands at Col 34; "
                    "write its number there",
                    "9: field 3 of entry 1 of view 1 is read as 0: no number stands at Col 34; "
                    "add 28 spaces at the end of the line, then write its number"}},
        LayoutCase{"wrapping_number_warns",
                   scrHeader("1", {"1"}) + linesTo(scrEntry(0, 0, 0, 0), kEntryBlankLine) +
                       at("f", 33, "4294967297") + at("f", 33, "-1") + at("f", 33, "0") +
                       at("f", 33, "0"),
                   {1, 1, 1, -1, 0, 0},
                   {"7: field 1 of entry 1 of view 1 is read as 1, not 4294967297: numbers go from "
                    "-2147483648 to 4294967295"}},
        // A 100-character line is two lines for the layout.
        LayoutCase{"long_skipped_line_counts_twice",
                   scrHeader("1", {"1"}) + std::string(100, '#') + "\r\n" + at("f", 33, "1") +
                       at("f", 33, "2") + at("f", 33, "3") + at("f", 33, "4"),
                   {1, 1, 1, 2, 3, 4},
                   {"5: this line is read as 2 lines (100 characters): make it shorter than 79 "
                    "characters"}}),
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

struct WarningCase {
  const char* name;
  std::string text;
  std::vector<std::string> warnings;
};

class ScrWarningTest : public testing::TestWithParam<WarningCase> {};

TEST_P(ScrWarningTest, SaysWhatWasReadAndTheFix) {
  EXPECT_EQ(warningsOf(GetParam().text), GetParam().warnings);
}

// An entry headed "View <view>, entry <entry>", with fields of its own.
std::string headed(int view, int entry) {
  return withLine(scrEntry(view, entry, 0, 0), kEntryTitleLine,
                  "View " + std::to_string(view) + ", entry " + std::to_string(entry) + "\r\n");
}

// One entry whose first field line is `line`.
std::string withField1(const std::string& line) {
  return scrHeader("1", {"1"}) + withLine(scrEntry(0, 2, 3, 4), entryFieldLine(1), line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, ScrWarningTest,
    testing::Values(
        WarningCase{"equals_sign_before_a_number_left_of_the_column",
                    withField1("  field 1 = 120"),
                    {"7: field 1 of entry 1 of view 1 is read as 0, not 120: add 21 spaces before "
                     "120"}},
        // A digit behind a single space is part of the label, not a value.
        WarningCase{"label_digit_is_no_value",
                    withField1("  field 1"),
                    {"7: field 1 of entry 1 of view 1 is read as 0: no number stands at Col 34; "
                     "add 24 spaces at the end of the line, then write its number"}},
        WarningCase{"plus_sign_with_a_space",
                    withField1(atColumn("  field 1", 33, "+ 5")),
                    {"7: field 1 of entry 1 of view 1 is read as 0, not +5: remove the space after "
                     "the plus sign"}},
        // A number that runs across the column is moved whole, its sign
        // with it; a sign in front of the sign is no part of the number.
        WarningCase{"signed_number_across_the_column",
                    withField1(atColumn("  field 1", 31, "-125")),
                    {"7: field 1 of entry 1 of view 1 is read as 25, not -125: add 2 spaces "
                     "before -125"}},
        WarningCase{"two_signs_across_the_column",
                    withField1(atColumn("  field 1", 31, "+-5")),
                    {"7: field 1 of entry 1 of view 1 is read as 5, not -5: add one space before "
                     "-5"}},
        // At 79 characters a line is two pieces: without its trailing
        // spaces it is short enough; with 79 other characters it is not.
        WarningCase{"long_line_warned_before_the_value_it_holds",
                    withField1("  field 1\t: 1" + std::string(80, ' ')),
                    // The tab is a cause of its own; what the second piece
                    // moves is the long line's.
                    {"7: this line is read as 2 lines (93 characters, spaces at its end): remove "
                     "those spaces",
                     "7: field 1 of entry 1 of view 1 is read as 0, not 1: a tab counts as one "
                     "character here; replace the tab with 22 spaces"}},
        // Tabs in the blanks that end the first piece count, though the
        // second piece holds spaces only.
        WarningCase{"long_line_whose_first_piece_ends_in_tabs",
                    withField1("  field 1 : 1\t\t" + std::string(80, ' ')),
                    {"7: this line is read as 2 lines (95 characters, spaces and tabs at its "
                     "end): remove those spaces and tabs",
                     "7: field 1 of entry 1 of view 1 is read as 0, not 1: add 21 spaces before "
                     "1"}},
        WarningCase{"warnings_in_the_order_of_their_lines",
                    scrHeader("3", {"1", "0"}) + withLine(scrEntry(0, 2, 3, 4), entryFieldLine(1),
                                                          at("  field 1", 32, "12")),
                    {"2: the view count is 3: only two views are read and written",
                     "8: field 1 of entry 1 of view 1 is read as 2, not 12: add one space before "
                     "12"}},
        // Shifts and what only looks like one.
        WarningCase{"a_label_with_a_number_on_a_skipped_line",
                    scrHeader("1", {"1"}) + at("; pit camera, metres:", 33, "12") +
                        withoutLine(scrEntry(1, 2, 3, 4), kEntryTitleLine),
                    {}},
        WarningCase{"numbers_missing_on_two_lines",
                    scrHeader("1", {"1"}) + "entry\r\n\r\n  field 1\r\n" + at("  field", 33, "2") +
                        "  field 3\r\n" + at("  field", 33, "4") + "-----\r\n",
                    {"7: field 1 of entry 1 of view 1 is read as 0: no number stands at Col 34; "
                     "add 24 spaces at the end of the line, then write its number",
                     "9: field 3 of entry 1 of view 1 is read as 0: no number stands at Col 34; "
                     "add 24 spaces at the end of the line, then write its number"}},
        WarningCase{"a_comment_added_in_an_entry",
                    scrHeader("1", {"1"}) + "entry\r\n\r\n" + at("  field", 33, "1") +
                        at("  field", 33, "2") + "; a note\r\n" + at("  field", 33, "3") +
                        at("  field", 33, "4") + "-----\r\n",
                    {"9: field 3 of entry 1 of view 1 falls on a comment line: a line "
                     "above is missing or extra (entry 1 of view 1 is read from line 5 on)"}},
        // The heads tell a count only where each names view 1 or 2: a
        // "View 3" head, or a block without one, leaves both counts open.
        WarningCase{"a_view_3_head_tells_no_view",
                    scrHeader("2", {"1", "1"}) + headed(1, 1) + headed(3, 1) + headed(2, 1),
                    {"22: lines 3 and 4 say 1 + 1 entries for views 1 and 2, but 3 entry blocks "
                     "follow: make them add up to 3 (2 + 1 or 1 + 2), as the blocks belong to "
                     "the views"}},
        WarningCase{"a_block_without_a_head_leaves_both_counts_open",
                    scrHeader("2", {"1", "1"}) + headed(1, 1) + scrEntry(5, 6, 7, 8) + headed(2, 1),
                    {"22: lines 3 and 4 say 1 + 1 entries for views 1 and 2, but 3 entry blocks "
                     "follow: make them add up to 3 (2 + 1 or 1 + 2), as the blocks belong to "
                     "the views"}},
        // A field falls on the closing line of its entry, which has a
        // label and no number: a sign that waits for the next entry, whose
        // first field on a skipped line then tells the shift, once.
        WarningCase{
            "a_sign_that_the_next_entry_confirms",
            scrHeader("1", {"2"}) +
                withLine(withoutLine(scrEntry(1, 2, 3, 4), entryFieldLine(2)), 6, "  end :\r\n") +
                withLine(scrEntry(5, 6, 7, 8), kEntryClosingLine, "  end :\r\n"),
            {"10: field 4 of entry 1 of view 1 falls on a line without a number: a line "
             "above is missing or extra (entry 1 of view 1 is read from line 5 on)"}},
        WarningCase{"a_count_line_missing",
                    "; c\r\n" + at("NUMBER OF CAMERA VIEWS", 24, "2") + at("entries", 24, "1") +
                        "-----\r\n" + scrEntries(1),
                    {"4: the entry count of view 2 falls on a separator line: a line above is "
                     "missing or extra"}}),
    ByName());

// Lines read one off in the last entry put numbers behind it: the warning
// names the shift, and no count is to be raised.
TEST(ScrWarningTest, AShiftInTheLastEntryAsksForNoOtherCount) {
  for (const std::string& line : {std::string(200, ' '), std::string("\r\n\r\n  field 1")}) {
    std::vector<std::string> w = warningsOf(withField1(line));
    ASSERT_FALSE(w.empty());
    for (const std::string& m : w) EXPECT_EQ(m.find("make it 2"), std::string::npos) << m;
  }
}

// A long line stands before the error behind it, as before any warning.
TEST(ScrWarningTest, ALongLineIsWarnedAboutBeforeTheErrorItCauses) {
  frame::Warnings warnings;
  std::string text = scrHeader("1", {"1"}) + "entry " + std::string(90, 'x') + "\r\n" +
                     lines(scrEntry(1, 2, 3, 4), entryFieldLine(1), entryFieldLine(3));
  EXPECT_THROW(parse(text, &warnings), frame::Failure);
  ASSERT_EQ(warnings.list().size(), 1u);
  EXPECT_EQ(warnings.list()[0].line, 5);
  EXPECT_EQ(warnings.list()[0].message,
            "this line is read as 2 lines (96 characters): make it shorter than 79 characters");
}

// The 79-character boundary: removing the spaces at the end is the fix only
// when what is left is shorter than 79 characters.
TEST(ScrWarningTest, TheFixForALongLineDependsOnWhatIsLeftWithoutItsSpaces) {
  std::string value = atColumn("  field 1", 33, "120");
  const std::string shorter = "make it shorter than 79 characters";
  const std::string spaces = "remove those spaces";
  for (const auto& [tail, fix] : std::vector<std::pair<std::string, std::string>>{
           {std::string(42, ' '), ""},                 // 78 characters: one line
           {std::string(43, ' '), spaces},             // 79
           {std::string(42, 'x') + " ", spaces},       // 79, 78 without the space
           {std::string(43, 'x'), shorter},            // 79, none of them blank
           {std::string(43, 'x') + "  ", shorter}}) {  // 81, 79 without the spaces
    std::vector<std::string> w = warningsOf(withField1(value + tail));
    if (fix.empty()) {
      EXPECT_TRUE(w.empty()) << tail.size();
      continue;
    }
    ASSERT_FALSE(w.empty()) << tail.size();
    EXPECT_NE(w[0].find(fix), std::string::npos) << w[0];
  }
}

// Valid files in many styles, labels that hold numbers included, read
// without a warning and as they were written.
TEST(ScrValidFileTest, GeneratedValidFilesGetNoWarning) {
  ValidFiles files(2318);
  expectReadAsWritten(
      3000, [&] { return files.scr(); },
      [](const std::string& text, frame::Warnings& w) { return encodeScr(parse(text, &w)); });
}

// A read that fails gives the warnings of what it read before the error,
// in the order of their lines, as a read that ends well does: here the
// second field's warning is found before the first's, which waits to see
// whether the lines below it are one off.
TEST(ScrWarningOrderTest, AFailedReadWarnsInLineOrder) {
  std::string entry = withLine(scrEntry(1, 2, 3, 4), entryFieldLine(1), "  field 1\r\n");
  entry = withLine(entry, entryFieldLine(2), at("  field 2", 33, "4,500"));
  frame::Warnings warnings;
  EXPECT_THROW(parse(scrHeader("1", {"3"}) + entry + scrEntries(1), &warnings), frame::Failure);
  std::vector<frame::LineNumber> lines;
  for (const frame::Diagnostic& d : warnings.list()) lines.push_back(d.line);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << ::testing::PrintToString(lines);
  EXPECT_GE(lines.size(), 2u);
}

struct ErrorCase {
  const char* name;
  std::string text;
  long line;
  std::string message;
};

class ScrErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScrErrorTest, NamesTheLine) {
  frame::Warnings warnings;
  try {
    parse(GetParam().text, &warnings);
    ADD_FAILURE() << "no error";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, "t.sc_");
    EXPECT_EQ(f.where().line, GetParam().line);
    EXPECT_EQ(f.where().message, GetParam().message);
    // The line is the error: no warning about it first.
    for (const frame::Diagnostic& d : warnings.list()) EXPECT_NE(d.line, f.where().line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ScrErrorTest,
    testing::Values(
        // Read as 510, not 1510: the count is the error, not where it stands.
        ErrorCase{"misplaced_count_too_high",
                  "; views\r\n" + at("NUMBER OF CAMERA VIEWS", 24, "1") + at("entries", 23, "1510"),
                  3, "view 1 has 510 entries, but an SCR file holds at most 50 view entries"},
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
        // The text stops inside the first count line, in the spaces before
        // its number.
        ErrorCase{"ends_before_second_count",
                  linesTo(scrHeader("2", {"1"}), kViewCountLine) + "entries      ", 4,
                  "the file ends before the entry count of view 2"},
        ErrorCase{"ends_behind_the_first_count", linesTo(scrHeader("2", {"1"}), countLine(1)), 4,
                  "the file ends before the entry count of view 2"},
        ErrorCase{"ends_inside_an_entry",
                  scrHeader("2", {"1", "2"}) + scrEntries(2) +
                      linesTo(scrEntry(9, 9, 9, 9), entryFieldLine(2)),
                  24, "the file ends before field 3 of entry 2 of view 2"},
        ErrorCase{"ends_before_an_entry", scrHeader("1", {"2"}) + scrEntries(1), 12,
                  "the file ends before field 1 of entry 2 of view 1; line 3 says 2 entries for "
                  "view 1: make it 1, or add the entry"},
        // A fault of another kind where an entry begins is told alone: the
        // count is not what is wrong.
        ErrorCase{"a_nul_byte_where_an_entry_begins",
                  scrHeader("1", {"2"}) + scrEntries(1) +
                      withLine(scrEntry(5, 6, 7, 8), entryFieldLine(1),
                               "  field 1" + std::string(1, '\0') + "\r\n"),
                  14, "holds NUL bytes: it is not a text file"},
        // Headed blocks, but none of view 2: no count from the heads (which
        // would be "0 entry blocks follow"), only the one from the count line.
        // A count that is itself misread has its own warning: the end of
        // the file asks for no other count.
        ErrorCase{"ends_after_a_misread_count", scrHeader("1", {"3.0"}) + scrEntries(2), 19,
                  "the file ends before field 1 of entry 3 of view 1"},
        ErrorCase{"ends_before_view_2_after_headed_blocks",
                  scrHeader("2", {"1", "1"}) +
                      withLine(scrEntry(1, 2, 3, 4), kEntryTitleLine, "View 1, entry 1\r\n"),
                  13,
                  "the file ends before field 1 of entry 1 of view 2; line 4 says 1 entry for "
                  "view 2: make it 0, or add the entry"}),
    ByName());

}  // namespace
}  // namespace ostrel
