// The mistakes a modder makes when editing the example track in a text
// editor, end to end: each is named by a warning at the line that holds it,
// and the bytes written are those its lines and columns give. Text that is
// not an info file is refused and changes nothing; --check tells a good file
// from a bad one by its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/follow_advice.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"
#include "tests/valid_files.h"

namespace {

// `text` (CR LF lines) with its 1-based line `n` replaced by `line`; with
// `insert`, `line` (one or more lines, without the last line end) goes in
// front of line n instead.
std::string edit(const std::string& text, int n, const std::string& line, bool insert = false) {
  std::size_t begin = 0;
  for (int i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
  std::size_t end = insert ? begin : text.find("\r\n", begin);
  return text.substr(0, begin) + line + (insert ? "\r\n" : "") + text.substr(end);
}

const std::string kScrInfo = Scratch::readSource("examples/track7.sc_");
const std::string kCamInfo = Scratch::readSource("examples/track7.ca_");

// The fields of the example's SCR file, and of its cameras.
const std::vector<long long> kScrFields = {2, 2,    1,  120, 0, 4500, 16, 360,
                                           2, 9800, 20, 75,  1, 2300, -12};
const std::vector<long long> kCam1 = {1, 0, 250, -40, 1200, 0, 90, 5, 0};
const std::vector<long long> kCam2 = {2, 1, 980, 35, 2600, 180, 60, 5, 1};
const std::vector<long long> kCam3 = {3, 0, 1750, -10, 4100, 270, 75, 8, 0};
const std::string kTail = "TAIL of the track";

std::vector<long long> with(std::vector<long long> fields, std::size_t index, long long value) {
  fields[index] = value;
  return fields;
}

// The example's CAM file with `c1` as camera 1.
std::string camFile(const std::vector<long long>& c1) {
  return le32(join({{3}, c1, kCam2, kCam3})) + kTail;
}

// A CAM file of one camera, with the same tail.
const std::string kOneCamera = le32(join({{1}, kCam2})) + kTail;

// `text` without its 1-based line `n`.
std::string without(const std::string& text, int n) {
  std::size_t begin = 0;
  for (int i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
  return text.substr(0, begin) + text.substr(text.find('\n', begin) + 1);
}

struct Mistake {
  const char* name;
  bool quarvel;
  std::string info;
  long line;            // of the warning that names the mistake
  std::string warning;  // its message, whole
  std::string written;
  std::size_t warnings = 1;  // in all: one per cause
};

// The warnings of a run's stderr, without the program's and the file's name.
std::vector<std::string> warningsIn(const std::string& err, const std::string& info) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while ((at = err.find(":" + info + ":", at)) != std::string::npos) {
    at += info.size() + 2;
    std::size_t end = err.find('\n', at);
    std::string line = err.substr(at, end - at);
    if (line.find(": warning: ") != std::string::npos) found.push_back(line);
    at = end;
  }
  return found;
}

class MistakeTest : public testing::TestWithParam<Mistake> {};

TEST_P(MistakeTest, IsNamedAtItsLineAndWritesTheSameBytes) {
  const Mistake& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "t.ca_" : "t.sc_";
  s.write(info, c.info);
  if (c.quarvel) s.write("t.cam", camFile(kCam1));
  RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {info});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = (c.quarvel ? "quarvel:" : "ostrel:") + info + ":" +
                         std::to_string(c.line) + ": warning: " + c.warning + "\n";
  EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  // The first warning names the mistake; each cause gets one.
  std::vector<std::string> warnings = warningsIn(r.err, info);
  ASSERT_FALSE(warnings.empty()) << r.err;
  EXPECT_EQ(warnings[0], std::to_string(c.line) + ": warning: " + c.warning) << r.err;
  EXPECT_EQ(warnings.size(), c.warnings) << r.err;
  EXPECT_BYTES_EQ(s.read(c.quarvel ? "t.cam" : "t.scr"), c.written);
  // In the order of their lines.
  std::vector<long> lines;
  for (std::size_t at = r.err.find(info + ":"); at != std::string::npos;
       at = r.err.find(info + ":", at + 1)) {
    lines.push_back(std::atol(r.err.c_str() + at + info.size() + 1));
  }
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << r.err;
}

const std::string kNinetyX(90, 'x');
const std::string kSeventyX(70, 'x');

// ostrel: every row an edit of the example track.
INSTANTIATE_TEST_SUITE_P(
    ScrMistakes, MistakeTest,
    testing::Values(
        // ostrel: line 11 holds field 1 of the first entry, 120 at column 33.
        Mistake{"scr_number_one_column_left", false,
                edit(kScrInfo, 11, "  field 1                     : 120"), 11,
                "field 1 of entry 1 of view 1 is read as 20, not 120: add one space before 120",
                le32(with(kScrFields, 3, 20))},
        Mistake{"scr_number_three_columns_left", false,
                edit(kScrInfo, 13, "  field 3                   : 4500"), 13,
                "field 3 of entry 1 of view 1 is read as 0, not 4500: add 3 spaces before 4500",
                le32(with(kScrFields, 5, 0))},
        Mistake{"scr_number_wholly_left", false, edit(kScrInfo, 13, "  field 3 : 4500"), 13,
                "field 3 of entry 1 of view 1 is read as 0, not 4500: add 21 spaces before 4500",
                le32(with(kScrFields, 5, 0))},
        Mistake{"scr_sign_left_of_the_column", false,
                edit(kScrInfo, 28, "  field 4                     : -12"), 28,
                "field 4 of entry 1 of view 2 is read as 12, not -12: add one space before -12",
                le32(with(kScrFields, 14, 12))},
        Mistake{"scr_space_after_the_sign", false,
                edit(kScrInfo, 28, "  field 4                      : - 12"), 28,
                "field 4 of entry 1 of view 2 is read as 0, not -12: remove the space after the "
                "minus sign",
                le32(with(kScrFields, 14, 0))},
        Mistake{
            "scr_typographic_minus", false,
            edit(kScrInfo, 28,
                 "  field 4                      : \xE2\x88\x92"
                 "12"),
            28,
            "field 4 of entry 1 of view 2 is read as 0, not -12: type the minus sign with the - "
            "key",
            le32(with(kScrFields, 14, 0))},
        // Cut by the column: the minus sign starts a byte before it.
        Mistake{
            "scr_typographic_minus_across_the_column", false,
            edit(kScrInfo, 28,
                 "  field 4" + std::string(22, ' ') +
                     ":\xE2\x88\x92"
                     "12"),
            28,
            "field 4 of entry 1 of view 2 is read as 0, not -12: type the minus sign with the - "
            "key",
            le32(with(kScrFields, 14, 0))},
        // A tab that moves nothing is not blamed for the real mistake.
        Mistake{"scr_harmless_tab_and_a_separator", false,
                edit(kScrInfo, 13, "  field\t3" + std::string(22, ' ') + ": 4,500"), 13,
                "field 3 of entry 1 of view 1 is read as 4, not 4,500: write 4500",
                le32(with(kScrFields, 5, 4))},
        Mistake{
            "scr_tab_before_the_column", false, edit(kScrInfo, 13, "  field 3\t\t\t: 4500"), 13,
            "field 3 of entry 1 of view 1 is read as 0, not 4500: a tab counts as one character "
            "here; replace the 3 tabs with 22 spaces",
            le32(with(kScrFields, 5, 0))},
        // The tab shows 4500 further right than it stands: adding spaces
        // behind it would make the file right but not look so.
        Mistake{"scr_tab_that_does_not_line_up", false, edit(kScrInfo, 13, "  field 3\t4500"), 13,
                "field 3 of entry 1 of view 1 is read as 0, not 4500: a tab counts as one "
                "character here; replace the tab with 24 spaces",
                le32(with(kScrFields, 5, 0))},
        Mistake{"scr_tab_in_the_label_and_a_number_one_column_left", false,
                edit(kScrInfo, 11, "  fld\t1" + std::string(23, ' ') + ": 120"), 11,
                "field 1 of entry 1 of view 1 is read as 20, not 120: a tab counts as one "
                "character here; replace the tab with 2 spaces",
                le32(with(kScrFields, 3, 20))},
        // Letters of two bytes move what is read left of what the editor
        // shows at the column.
        Mistake{"scr_accented_letters_before_the_column", false,
                edit(kScrInfo, 11, "  f\xC3\xAF\xC3\xA8ld 1                      : 120"), 11,
                "field 1 of entry 1 of view 1 is read as 0, not 120: '\xC3\xAF' counts as two "
                "characters here; write it without accents",
                le32(with(kScrFields, 3, 0))},
        Mistake{"scr_thousands_separator", false,
                edit(kScrInfo, 13, "  field 3                      : 4,500"), 13,
                "field 3 of entry 1 of view 1 is read as 4, not 4,500: write 4500",
                le32(with(kScrFields, 5, 4))},
        Mistake{
            "scr_decimal_point", false, edit(kScrInfo, 14, "  field 4                      : 16.5"),
            14,
            "field 4 of entry 1 of view 1 is read as 16, not 16.5: write a whole number, without "
            "a decimal point",
            le32(kScrFields)},
        // A long line moves every line below it: the blocks behind it are
        // read one line late.
        Mistake{"scr_long_line_in_a_block", false,
                edit(kScrInfo, 16, "View 1, entry 2 " + kNinetyX), 16,
                "this line is read as 2 lines (106 characters): make it shorter than 79 characters",
                le32({2, 2, 1, 120, 0, 4500, 16, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        Mistake{"scr_long_line_of_trailing_spaces", false, edit(kScrInfo, 10, std::string(85, ' ')),
                10,
                "this line is read as 2 lines (85 characters, spaces at its end): remove those "
                "spaces",
                le32({2, 2, 1, 0, 120, 0, 4500, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        Mistake{"scr_long_line_of_trailing_tabs", false,
                edit(kScrInfo, 10, std::string(40, ' ') + std::string(40, '\t')), 10,
                "this line is read as 2 lines (80 characters, spaces and tabs at its end): remove "
                "those spaces and tabs",
                le32({2, 2, 1, 0, 120, 0, 4500, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        // The long line's warning comes first, before the one its own
        // first piece gets.
        Mistake{"scr_long_value_line_with_a_tab", false,
                edit(kScrInfo, 11, "  field 1\t\t\t: 120" + std::string(80, ' ')), 11,
                "this line is read as 2 lines (97 characters, spaces at its end): remove those "
                "spaces",
                le32({2, 2, 1, 0, 0, 0, 4500, 0, 360, 2, 9800, 0, 75, 1, 2300}), 2},
        // The blank line under "View 1, entry 2" deleted: the fields of that
        // entry are read one line late, starting there.
        Mistake{"scr_line_deleted_in_a_block", false, without(kScrInfo, 17), 17,
                "a line that entry 2 of view 1 skips holds a number: a line above is missing or "
                "extra (entry 2 of view 1 is read from line 16 on)",
                le32({2, 2, 1, 120, 0, 4500, 16, 2, 9800, 20, 0, 1, 2300, -12, 0})},
        // A field line deleted: the shift is named where it first shows, at
        // the separator, not as a number missing there.
        Mistake{"scr_field_line_deleted", false, without(kScrInfo, 12), 14,
                "field 4 of entry 1 of view 1 falls on a separator line: a line above is missing "
                "or extra (entry 1 of view 1 is read from line 9 on)",
                le32({2, 2, 1, 120, 4500, 16, 0, 2, 9800, 20, 0, 1, 2300, -12, 0})},
        // A count one column left is told once: no second warning asks for
        // another count.
        Mistake{"scr_count_one_column_left", false, edit(kScrInfo, 7, "Entries in view 2    : 1"),
                7, "the entry count of view 2 is read as 0, not 1: add one space before 1",
                le32({2, 2, 0, 120, 0, 4500, 16, 360, 2, 9800, 20})},
        Mistake{"scr_both_counts_one_column_left", false,
                edit(edit(kScrInfo, 6, "Entries in view 1    : 2"), 7, "Entries in view 2    : 1"),
                6, "the entry count of view 1 is read as 0, not 2: add one space before 2",
                le32({2, 0, 0}), 2},
        Mistake{"scr_count_of_one_block_left_at_0", false,
                edit(kScrInfo, 7, "Entries in view 2     : 0"), 23,
                "line 7 says 0 entries for view 2, but 1 entry block of view 2 follows: make it 1",
                le32({2, 2, 0, 120, 0, 4500, 16, 360, 2, 9800, 20})},
        // A third block in view 1 without raising its count is read as view
        // 2's entry, and view 2's own block is left behind.
        Mistake{"scr_block_added_without_its_count", false,
                edit(kScrInfo, 23,
                     "View 1, entry 3\r\n\r\n  field 1                      : 1\r\n"
                     "  field 2                      : 2\r\n  field 3                      : 3\r\n"
                     "  field 4                      : 4\r\n"
                     "----------------------------------------",
                     true),
                23,
                "line 6 says 2 entries for view 1, but 3 entry blocks of view 1 follow: make it 3",
                le32({2, 2, 1, 120, 0, 4500, 16, 360, 2, 9800, 20, 1, 2, 3, 4})},
        // The same, in a block of its own kind behind the last one read.
        Mistake{"scr_unheaded_block_added_without_its_count", false,
                kScrInfo + "another one\r\n\r\n  field 1                      : 1\r\n"
                           "  field 2                      : 2\r\n",
                32,
                "line 7 says 1 entry for view 2, but an entry block follows the last one: make "
                "it 2",
                le32(kScrFields)},
        Mistake{"scr_header_in_other_letter_case", false,
                edit(kScrInfo, 5, "Number of camera views: 2"), 5,
                "the SCR file gets no views: write \"NUMBER OF CAMERA VIEWS\" in capitals",
                le32({0, 0})},
        Mistake{"scr_header_split_by_its_length", false,
                edit(kScrInfo, 5, kSeventyX + "NUMBER OF CAMERA VIEWS: 2"), 5,
                "the SCR file gets no views: this line is too long and splits \"NUMBER OF CAMERA "
                "VIEWS\"; make it shorter than 79 characters",
                le32({0, 0})},
        // Numbers beyond 32 bits, both ways, in a field and a count.
        Mistake{"scr_field_below_the_range", false,
                edit(kScrInfo, 11, "  field 1                      : -3000000000"), 11,
                "field 1 of entry 1 of view 1 is read as 1294967296, not -3000000000: numbers go "
                "from -2147483648 to 4294967295",
                le32(with(kScrFields, 3, 1294967296))},
        Mistake{"scr_count_below_the_range", false,
                edit(kScrInfo, 7, "Entries in view 2     : -4294967295"), 7,
                "the entry count of view 2 is read as 1, not -4294967295: numbers go from "
                "-2147483648 to 4294967295",
                le32(kScrFields)}),
    ByName());

// quarvel: the same, one table for its layout.
INSTANTIATE_TEST_SUITE_P(
    CamMistakes, MistakeTest,
    testing::Values(
        // Line 12 holds field 3 of camera 1, 250 at column 40.
        Mistake{"cam_number_one_column_left", true,
                edit(kCamInfo, 12, "  field 3                              250"), 12,
                "field 3 of camera 1 is read as 50, not 250: add one space before 250",
                camFile(with(kCam1, 2, 50))},
        // No ':' in this layout: the number is found all the same.
        Mistake{"cam_number_wholly_left", true, edit(kCamInfo, 12, "  field 3          250"), 12,
                "field 3 of camera 1 is read as 0, not 250: add 21 spaces before 250",
                camFile(with(kCam1, 2, 0))},
        Mistake{"cam_space_after_the_sign", true,
                edit(kCamInfo, 13, "  field 4                               - 40"), 13,
                "field 4 of camera 1 is read as 0, not -40: remove the space after the minus sign",
                camFile(with(kCam1, 3, 0))},
        Mistake{"cam_tab_before_the_column", true, edit(kCamInfo, 14, "  field 5\t\t\t\t1200"), 14,
                "field 5 of camera 1 is read as 0, not 1200: a tab counts as one character here; "
                "replace the 4 tabs with 31 spaces",
                camFile(with(kCam1, 4, 0))},
        Mistake{"cam_tab_that_does_not_line_up", true, edit(kCamInfo, 12, "  field 3\t250"), 12,
                "field 3 of camera 1 is read as 0, not 250: a tab counts as one character here; "
                "replace the tab with 31 spaces",
                camFile(with(kCam1, 2, 0))},
        // A field line that names a Camera but holds no number at all is a
        // field without its value, not the line of a camera block.
        Mistake{"cam_field_line_with_camera_and_no_number", true,
                edit(kCamInfo, 12, "  Camera height"), 12,
                "field 3 of camera 1 is read as 0: no number stands at Col 41; add 25 spaces at "
                "the end of the line, then write its number",
                camFile(with(kCam1, 2, 0))},
        // A field line deleted: field 9 falls on the empty line between the
        // blocks, which is the shift, not a number to be written there.
        Mistake{"cam_field_line_deleted", true, without(kCamInfo, 14), 18,
                "field 9 of camera 1 falls on an empty line: a line above is missing or extra "
                "(the block of camera 1 is read from line 8 on)",
                camFile({1, 0, 250, -40, 0, 90, 5, 0, 0})},
        // A field line doubled: the last one is pushed out of the block.
        Mistake{"cam_field_line_added", true,
                edit(kCamInfo, 13, "  field 3                               250", true), 13,
                "field 4 of camera 1 falls on a copy of the line above it: a line above is "
                "missing or extra (the block of camera 1 is read from line 8 on)",
                camFile({1, 0, 250, 250, -40, 1200, 0, 90, 5})},
        // A comment added in a block: read as a field, and the last field
        // pushed out; the first sign is the warning.
        Mistake{"cam_comment_added_in_a_block", true,
                edit(kCamInfo, 14, "; the height comes next", true), 14,
                "field 5 of camera 1 falls on a comment line: a line above is missing or "
                "extra (the block of camera 1 is read from line 8 on)",
                camFile({1, 0, 250, -40, 0, 1200, 0, 90, 5})},
        Mistake{"cam_camera_in_small_letters", true, edit(kCamInfo, 20, "camera 2"), 20,
                "this line opens no block: write \"Camera 2\", with a capital C",
                le32(join({{3}, kCam1, std::vector<long long>(9, 0), kCam3})) + kTail},
        Mistake{"cam_count_one_column_left", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS:3"), 6,
                "the camera count is read as 0, not 3: add one space before 3", le32({0}) + kTail},
        Mistake{"cam_thousands_separator", true,
                edit(kCamInfo, 14, "  field 5                               1,200"), 14,
                "field 5 of camera 1 is read as 1, not 1,200: write 1200",
                camFile(with(kCam1, 4, 1))},
        Mistake{"cam_long_line_in_a_block", true,
                edit(kCamInfo, 9, "  (fields of camera 1)" + kNinetyX), 9,
                "this line is read as 2 lines (112 characters): make it shorter than 79 characters",
                camFile({0, 1, 0, 250, -40, 1200, 0, 90, 5})},
        // The line under "Camera 1" deleted: the block is read one line off
        // from there.
        Mistake{
            "cam_line_deleted_under_the_camera_line", true, without(kCamInfo, 9), 9,
            "a line that the block of camera 1 skips holds a number: a line above is missing or "
            "extra (the block of camera 1 is read from line 8 on)",
            camFile({0, 250, -40, 1200, 0, 90, 5, 0, 0})},
        // Two lines of camera 1 deleted: its last field is read from the
        // next block's first line, and that block is lost.
        Mistake{"cam_block_that_swallows_the_next", true, without(without(kCamInfo, 19), 18), 18,
                "field 9 of camera 1 falls on the line of camera 2, so that block is lost: a line "
                "above is missing or extra (the block of camera 1 is read from line 8 on)",
                le32(join({{3}, with(kCam1, 8, 0), std::vector<long long>(9, 0), kCam3})) + kTail},
        // Two lines under the camera line deleted: the shift is told once,
        // at its first sign, and the block it then swallows is no second
        // warning.
        Mistake{
            "cam_two_lines_deleted_under_the_camera_line", true, without(without(kCamInfo, 10), 9),
            9,
            "a line that the block of camera 1 skips holds a number: a line above is missing or "
            "extra (the block of camera 1 is read from line 8 on)",
            le32(join(
                {{3}, {250, -40, 1200, 0, 90, 5, 0, 0, 0}, std::vector<long long>(9, 0), kCam3})) +
                kTail},
        // The line under the camera line and the one after the block
        // deleted: the lost block confirms the sign above it, which tells
        // the shift.
        Mistake{
            "cam_lost_block_after_a_sign_of_the_shift", true, without(without(kCamInfo, 19), 9), 9,
            "a line that the block of camera 1 skips holds a number: a line above is missing or "
            "extra (the block of camera 1 is read from line 8 on)",
            le32(join(
                {{3}, {0, 250, -40, 1200, 0, 90, 5, 0, 0}, std::vector<long long>(9, 0), kCam3})) +
                kTail},
        Mistake{"cam_block_added_without_its_count", true, kCamInfo + "\r\n" + camBlock(4), 45,
                "line 6 says 3 cameras, but camera 4 has a block, which is not written: make it 4",
                camFile(kCam1)},
        Mistake{"cam_count_in_other_letter_case", true, edit(kCamInfo, 6, "Number of cameras: 3"),
                6, "no camera is written: write \"NUMBER OF CAMERAS\" in capitals",
                le32({0}) + kTail},
        Mistake{"cam_camera_number_below_the_range", true, edit(kCamInfo, 8, "Camera -4294967295"),
                8,
                "the camera number is read as 1, not -4294967295: numbers go from -2147483648 to "
                "4294967295",
                camFile(kCam1)},
        Mistake{"cam_count_above_the_range", true,
                edit(kCamInfo, 6, "NUMBER OF CAMERAS: 4294967299"), 6,
                "the camera count is read as 3, not 4294967299: numbers go from -2147483648 to "
                "4294967295",
                camFile(kCam1)},
        Mistake{"cam_field_below_the_range", true,
                edit(kCamInfo, 10, "  field 1                               -2147483649"), 10,
                "field 1 of camera 1 is read as 2147483647, not -2147483649: numbers go from "
                "-2147483648 to 4294967295",
                camFile(with(kCam1, 0, 2147483647))}),
    ByName());

// Edits that look odd but read as intended: no warning, the same bytes.
TEST(MistakeTest, EditsThatReadAsIntendedGetNoWarning) {
  struct Case {
    bool quarvel;
    std::string info;
  };
  for (const Case& c : std::vector<Case>{
           {true, edit(kCamInfo, 8, "Camera\t1")},  // the tab moves nothing that is read
           // A tab in the label: an editor shows the label over the column
           // and the number beyond it, but the number read is the one written.
           {true, edit(kCamInfo, 12, "  field 3\theight above the road, in cm  250")},
           // Skipped lines like the value lines but for their digits: labels
           // of their own, no value line out of place.
           {false, edit(kScrInfo, 10, "  field 5                      : 7")},
           {false, edit(kScrInfo, 22, "  field 0                      : 1")},
           {false, edit(kScrInfo, 11, "  field 1\t                       120")},
           {false, edit(kScrInfo, 11,
                        "  f\xC3\xAF"
                        "eld 1                      : 120")},
           {true, edit(kCamInfo, 12, "  field 3 (n\xC2\xB0 3)                       250")},
           // Heads that say another entry: the layout reads the file as meant.
           {false, edit(kScrInfo, 23, "View 1, entry 3")},
           // A field line that names the word, with its value: no block opens.
           {true, edit(kCamInfo, 12, "  Camera height                         250")},
           // Labels that hold a number at the value column, on lines that are
           // skipped: alone, such a number is no sign of a shift.
           {false, edit(kScrInfo, 10, "; pit camera, height in metres:   12")},
           {false, edit(kScrInfo, 15, "---- pit camera, height:" + std::string(9, ' ') + "12")},
           {true,
            edit(kCamInfo, 9, "  (pit camera, height in metres)" + std::string(8, ' ') + "12")},
           {true, edit(kCamInfo, 19, "; pit camera, height in metres:         12")},
           // Long lines that move no line that is read.
           {false, edit(kScrInfo, 1, "; " + kNinetyX)},
           {false, edit(kScrInfo, 29, std::string(90, '-'))},
           {false, kScrInfo + "; " + kNinetyX + "\r\n"},
           {true, edit(kCamInfo, 19, "; " + kNinetyX)},
           {true, edit(kCamInfo, 6, "NUMBER OF CAMERAS: 3" + std::string(70, ' '))},
       }) {
    Scratch s;
    std::string info = c.quarvel ? "t.ca_" : "t.sc_";
    s.write(info, c.info);
    if (c.quarvel) s.write("t.cam", camFile(kCam1));
    RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {info});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(withoutNotes(r.err), "") << c.info;
    EXPECT_BYTES_EQ(s.read(c.quarvel ? "t.cam" : "t.scr"),
                    (c.quarvel ? camFile(kCam1) : le32(kScrFields)));
  }
}

struct Advised {
  const char* name;
  bool quarvel;
  std::string info;        // with the mistakes
  std::string meant = {};  // what it was meant to build ("": the example's own)
};

class AdviceTest : public testing::TestWithParam<Advised> {};

// Each warning's fix, made by the letter one after the other, gives a file
// that builds what was meant, with no warning left.
TEST_P(AdviceTest, FollowingTheAdviceBuildsWhatWasMeant) {
  const Advised& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "t.ca_" : "t.sc_";
  std::string text = c.info;
  if (c.quarvel) s.write("t.cam", camFile(kCam1));
  std::vector<long> fixedLines;
  for (int round = 0;; ++round) {
    s.write(info, text);
    RunResult checked = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {"--check", info});
    std::vector<std::string> warnings = warningsIn(checked.err, info);
    if (warnings.empty()) {
      EXPECT_EQ(checked.status, 0) << checked.err;
      EXPECT_GT(round, 0) << "the mistake got no warning";
      break;
    }
    ASSERT_LT(round, 4) << checked.err;
    const std::string& first = warnings[0];
    std::string message = first.substr(first.find(": warning: ") + 11);
    ASSERT_TRUE(followAdvice(text, std::atol(first.c_str()), message))
        << "no fix to make in: " << first;
    fixedLines.push_back(std::atol(first.c_str()));
  }
  // The numbers stand where an editor shows them, too: no tab is left in
  // front of them.
  for (long n : fixedLines) {
    std::size_t begin = 0;
    for (long i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
    EXPECT_EQ(text.substr(begin, text.find('\n', begin) - begin).find('\t'), std::string::npos)
        << "line " << n;
  }
  RunResult built = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {info});
  EXPECT_EQ(built.status, 0) << built.err;
  std::string meant = !c.meant.empty() ? c.meant : c.quarvel ? camFile(kCam1) : le32(kScrFields);
  EXPECT_BYTES_EQ(s.read(c.quarvel ? "t.cam" : "t.scr"), meant) << text;
}

const std::string kBlock3 =
    "View 1, entry 3\r\n\r\n  field 1                      : 1\r\n"
    "  field 2                      : 2\r\n  field 3                      : 3\r\n"
    "  field 4                      : 4\r\n"
    "----------------------------------------";

INSTANTIATE_TEST_SUITE_P(
    Advice, AdviceTest,
    testing::Values(
        Advised{"scr_number_one_column_left", false,
                edit(kScrInfo, 11, "  field 1                     : 120")},
        Advised{"scr_number_wholly_left", false, edit(kScrInfo, 13, "  field 3 : 4500")},
        Advised{"scr_sign_left_of_the_column", false,
                edit(kScrInfo, 28, "  field 4                     : -12")},
        Advised{"scr_space_after_the_sign", false,
                edit(kScrInfo, 28, "  field 4                      : - 12")},
        Advised{"scr_typographic_minus", false,
                edit(kScrInfo, 28,
                     "  field 4                      : \xE2\x88\x92"
                     "12")},
        Advised{"scr_thousands_separator", false,
                edit(kScrInfo, 13, "  field 3                      : 4,500")},
        Advised{"scr_tab_before_the_column", false, edit(kScrInfo, 13, "  field 3\t\t\t: 4500")},
        Advised{"scr_tab_that_does_not_line_up", false, edit(kScrInfo, 13, "  field 3\t4500")},
        Advised{"scr_tab_in_the_label", false,
                edit(kScrInfo, 11, "  fld\t1" + std::string(23, ' ') + ": 120")},
        Advised{"scr_header_in_other_letter_case", false,
                edit(kScrInfo, 5, "Number of camera views: 2")},
        Advised{"scr_count_one_column_left", false, edit(kScrInfo, 7, "Entries in view 2    : 1")},
        Advised{"scr_both_counts_one_column_left", false,
                edit(edit(kScrInfo, 6, "Entries in view 1    : 2"), 7, "Entries in view 2    : 1")},
        Advised{"scr_count_of_one_block_left_at_0", false,
                edit(kScrInfo, 7, "Entries in view 2     : 0")},
        Advised{"scr_block_added_without_its_count", false, edit(kScrInfo, 23, kBlock3, true),
                le32({2, 3, 1, 120, 0, 4500, 16, 360, 2, 9800, 20, 1, 2, 3, 4, 75, 1, 2300, -12})},
        Advised{"scr_long_line_of_trailing_spaces", false,
                edit(kScrInfo, 10, std::string(85, ' '))},
        Advised{"scr_long_line_of_trailing_tabs", false,
                edit(kScrInfo, 10, std::string(40, ' ') + std::string(40, '\t'))},
        // Several mistakes at once, each told and fixed in turn.
        Advised{"scr_a_tab_a_count_and_a_separator", false,
                edit(edit(edit(kScrInfo, 13, "  field 3\t4500"), 7, "Entries in view 2    : 1"), 27,
                     "  field 3                      : 2,300")},
        Advised{"cam_number_one_column_left", true,
                edit(kCamInfo, 12, "  field 3                              250")},
        Advised{"cam_number_wholly_left", true, edit(kCamInfo, 12, "  field 3          250")},
        Advised{"cam_tab_before_the_column", true, edit(kCamInfo, 14, "  field 5\t\t\t\t1200")},
        Advised{"cam_tab_that_does_not_line_up", true, edit(kCamInfo, 12, "  field 3\t250")},
        Advised{"cam_thousands_separator", true,
                edit(kCamInfo, 14, "  field 5                               1,200")},
        Advised{"cam_count_in_other_letter_case", true, edit(kCamInfo, 6, "Number of cameras: 3")},
        Advised{"cam_count_one_column_left", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS:3")},
        Advised{"cam_count_too_low", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS: 2")},
        Advised{"cam_camera_in_small_letters", true, edit(kCamInfo, 20, "camera 2")},
        Advised{"cam_camera_in_capitals", true, edit(kCamInfo, 32, "CAMERA 3")},
        Advised{"cam_block_added_without_its_count", true, kCamInfo + "\r\n" + camBlock(4),
                le32(join({{4}, kCam1, kCam2, kCam3, camFields(4)})) + kTail},
        Advised{"cam_a_tab_and_a_camera_in_small_letters", true,
                edit(edit(kCamInfo, 20, "camera 2"), 24, "  field 3\t980")}),
    ByName());

// Valid files in many styles pass --check, end to end, as they do in the
// readers' own tests.
TEST(MistakeTest, GeneratedValidFilesPassTheCheck) {
  ValidFiles files(77);
  Scratch s;
  s.write("t.cam", kOneCamera);
  for (int i = 0; i < 6; ++i) {
    for (bool quarvel : {false, true}) {
      std::string info = quarvel ? "t.ca_" : "t.sc_";
      ValidFile f = quarvel ? files.cam() : files.scr();
      s.write(info, f.text);
      RunResult r = s.run(quarvel ? kQuarvel.exe : kOstrel.exe, {"--check", info});
      EXPECT_EQ(r.status, 0) << r.err << f.text;
      EXPECT_EQ(withoutNotes(r.err), "") << f.text;
    }
  }
}

// Text in an encoding the reader cannot take, or no text at all.
struct NotText {
  const char* name;
  bool quarvel;
  std::string info;
  std::string err;  // the whole of stderr, behind "program:t.xx_"
};

std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  }
  return out;
}

const std::string kUtf16 =
    ": error: is UTF-16 text (Notepad calls it \"Unicode\"), which cannot be read here: save it as "
    "ANSI "
    "or UTF-8 text and try again\n";

const std::string kOldMac =
    ": error: has old Mac line ends (CR alone, no line feeds), so it reads as one line: save it "
    "with Windows (CR LF) line ends\n";

class NotTextTest : public testing::TestWithParam<NotText> {};

TEST_P(NotTextTest, IsRefusedAndChangesNothing) {
  const NotText& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "t.ca_" : "t.sc_";
  std::string old = c.quarvel ? camFile(kCam1) : le32({1, 0});
  s.write(info, c.info);
  s.write(c.quarvel ? "t.cam" : "t.scr", old);
  RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {info});
  EXPECT_EQ(r.status, 1);
  // An error, and then that it changed nothing.
  std::string program = c.quarvel ? "quarvel" : "ostrel";
  EXPECT_EQ(r.err, program + ":" + info + c.err + program +
                       ": note: nothing was written; the files are as they were\n");
  EXPECT_BYTES_EQ(s.read(c.quarvel ? "t.cam" : "t.scr"), old);
  EXPECT_EQ(s.entries().size(), 2u);  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, NotTextTest,
    testing::Values(
        NotText{"scr_utf16_le_with_mark", false, "\xFF\xFE" + utf16(kScrInfo, false), kUtf16},
        NotText{"scr_utf16_be_with_mark", false, "\xFE\xFF" + utf16(kScrInfo, true), kUtf16},
        NotText{"scr_utf16_without_mark", false, utf16(kScrInfo, false), kUtf16},
        NotText{"cam_utf16_le_with_mark", true, "\xFF\xFE" + utf16(kCamInfo, false), kUtf16},
        NotText{"cam_utf16_without_mark", true, utf16(kCamInfo, true), kUtf16},
        NotText{"scr_nul_in_a_value", false,
                edit(kScrInfo, 12, std::string("  field 2                      : \0", 34)),
                ":12: error: holds NUL bytes: it is not a text file\n"},
        // Before the header, where the scan for it skips whole lines unread.
        NotText{"scr_nul_in_a_comment_before_the_header", false,
                edit(kScrInfo, 2, std::string("; Values start at column 24 \0 (counts)", 38)),
                ":2: error: holds NUL bytes: it is not a text file\n"},
        NotText{"cam_binary_file_given", true, camFile(kCam1),
                ":1: error: holds NUL bytes: it is not a text file\n"},
        // Lines that end in CR alone, however few: empty lines are lines too.
        NotText{"scr_carriage_returns_only", false, std::string(40, '\r'), kOldMac},
        NotText{"cam_carriage_returns_only", true, "\r", kOldMac}),
    ByName());

TEST(TextTest, AUtf8MarkBeforeTheHeaderOnLineOneIsSkipped) {
  Scratch s;
  s.write("t.sc_", "\xEF\xBB\xBF" + kScrInfo.substr(kScrInfo.find("NUMBER")));
  s.write("t.ca_", "\xEF\xBB\xBF" + kCamInfo.substr(kCamInfo.find("NUMBER")));
  s.write("t.cam", kOneCamera);
  RunResult scr = s.run(kOstrel.exe, {"t.sc_"});
  EXPECT_EQ(scr.status, 0);
  EXPECT_EQ(withoutNotes(scr.err), "");
  EXPECT_BYTES_EQ(s.read("t.scr"), le32(kScrFields));
  RunResult cam = s.run(kQuarvel.exe, {"t.ca_"});
  EXPECT_EQ(cam.status, 0);
  EXPECT_EQ(withoutNotes(cam.err), "");
  EXPECT_BYTES_EQ(s.read("t.cam"), camFile(kCam1));
}

TEST(TextTest, WhatStandsBehindTheLastEntryIsNeverRefused) {
  Scratch s;
  s.write("t.sc_", kScrInfo + std::string("\0\0binary\0", 9));
  RunResult r = s.run(kOstrel.exe, {"t.sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_BYTES_EQ(s.read("t.scr"), le32(kScrFields));
}

// --check: what a run would write, and nothing written.
struct CheckCase {
  const char* name;
  bool quarvel;
  std::string info;
  int status;
  std::string out;
  std::string errStart;  // stderr starts with it ("" for an empty stderr)
};

class CheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, ReportsAndWritesNothing) {
  const CheckCase& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "T.CA_" : "T.SC_";
  s.write(info, c.info);
  if (c.quarvel) s.write("t.cam", kOneCamera);
  RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {"--check", info});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(withoutNotes(r.err).rfind(c.errStart, 0), 0u) << r.err;
  if (c.errStart.empty()) {
    EXPECT_EQ(withoutNotes(r.err), "");
  }
  // Nothing written: the folder holds what it held, the CAM file unchanged.
  EXPECT_EQ(s.entries().size(), c.quarvel ? 2u : 1u);
  if (c.quarvel) {
    EXPECT_BYTES_EQ(s.read("t.cam"), kOneCamera);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckTest,
    testing::Values(
        CheckCase{"scr_clean", false, kScrInfo, 0,
                  "t.scr would be written: view count 2, 2 + 1 entries, 60 bytes\n", ""},
        CheckCase{
            "scr_with_a_warning", false, edit(kScrInfo, 13, "  field 3\t\t\t: 4500"), 1,
            "t.scr would be written: view count 2, 2 + 1 entries, 60 bytes\n",
            "ostrel:T.SC_:13: warning: field 3 of entry 1 of view 1 is read as 0, not 4500: a tab"},
        CheckCase{"scr_with_an_error", false, edit(kScrInfo, 6, "Entries in view 1     : 51"), 1,
                  "", "ostrel:T.SC_:6: error: view 1 has 51 entries"},
        CheckCase{"cam_clean", true, kCamInfo, 0,
                  "t.cam would be rewritten: 3 cameras, 129 bytes, keeping its tail of 17 bytes\n",
                  ""},
        CheckCase{"cam_with_a_warning", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS: 2"), 1,
                  "t.cam would be rewritten: 2 cameras, 93 bytes, keeping its tail of 17 bytes\n",
                  "quarvel:T.CA_:32: warning: line 6 says 2 cameras, but camera 3 has a block"},
        CheckCase{"cam_with_an_error", true, edit(kCamInfo, 8, "Camera 101"), 1, "",
                  "quarvel:T.CA_:8: error: \"Camera\" opens a block, but 101 is no camera number"}),
    ByName());

TEST(CheckTest, AMissingInfoFileIsNotFound) {
  Scratch s;
  RunResult r = s.run(kOstrel.exe, {"--check", "nosuch.sc_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "I can't find 'nosuch.sc_' file !!!\n");
  EXPECT_TRUE(s.entries().empty());
}

}  // namespace

namespace {

TEST(MessageTest, AControlCharacterInANameIsShownEscaped) {
  Scratch s;
  RunResult missing = s.run(kOstrel.exe, {"a\x1B[2Jb.sc_"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("I can't find 'a\\x1B[2Jb.sc_' file !!!\n"), std::string::npos);
#ifndef _WIN32  // Windows names cannot hold control characters
  s.write("c\rd.sc_", std::string("\0", 1));
  RunResult bad = s.run(kOstrel.exe, {"c\rd.sc_"});
  EXPECT_EQ(withoutNotes(bad.err),
            "ostrel:c\\x0Dd.sc_:1: error: holds NUL bytes: it is not a text file\n");
#endif
}

}  // namespace

namespace {

// What the programs write themselves, and what they ship, reads without a
// single warning: a warning there would teach users to ignore them.
class MistakeProgramTest : public testing::TestWithParam<const Program*> {};

TEST_P(MistakeProgramTest, DecodedTextAndTheExamplesGiveNoWarning) {
  const Program& p = *GetParam();
  Scratch s;
  std::vector<long long> scr{2, 25, 25};  // two views, the table full
  for (int i = 0; i < 50; ++i) {
    scr.insert(scr.end(), {-2147483648LL, 2147483647LL, -1, i * 1000003LL});
  }
  s.write("wide.scr", le32(scr));
  std::vector<long long> cam{100};
  for (int i = 0; i < 100 * 9; ++i) cam.push_back(i % 2 ? -2147483648LL : 2147483647LL - i);
  s.write("wide.cam", le32(cam) + kTail);
  const std::string binary = p.binaryOf("wide"), info = p.infoOf("wide");
  RunResult decoded = s.run(p.exe, {"--decode", binary});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  RunResult checked = s.run(p.exe, {"--check", info});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(withoutNotes(checked.err), "");
  s.write("track7.cam", Scratch::readSource("examples/track7.cam"));
  const std::string example = p.infoOf("track7");
  s.write(example, &p == &kOstrel ? kScrInfo : kCamInfo);
  RunResult shipped = s.run(p.exe, {"--check", example});
  EXPECT_EQ(shipped.status, 0) << shipped.err;
  EXPECT_EQ(withoutNotes(shipped.err), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, MistakeProgramTest, testing::ValuesIn(kBothPrograms),
                         ProgramName());

}  // namespace
