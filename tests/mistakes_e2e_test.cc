// The mistakes a modder makes when editing the example track in a text
// editor, end to end: each is named by a warning at the line that holds it,
// and the bytes written are those the layout has always given. Text that is
// not an info file is refused and changes nothing; --check tells a good file
// from a bad one by its exit status.
#include <gtest/gtest.h>

#include <functional>

#include "tests/by_name.h"
#include "tests/e2e_support.h"

namespace {

const std::string kOstrel = OSTREL_EXE;
const std::string kQuarvel = QUARVEL_EXE;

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

struct Mistake {
  const char* name;
  bool quarvel;
  std::string info;
  long line;           // of the first warning
  std::string phrase;  // in the first warning
  std::string written;
};

class MistakeTest : public testing::TestWithParam<Mistake> {};

TEST_P(MistakeTest, IsNamedAtItsLineAndWritesTheSameBytes) {
  const Mistake& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "t.ca_" : "t.sc_";
  s.write(info, c.info);
  if (c.quarvel) s.write("t.cam", camFile(kCam1));
  RunResult r = s.run(c.quarvel ? kQuarvel : kOstrel, {info});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string first = r.err.substr(0, r.err.find('\n'));
  std::string where =
      (c.quarvel ? "quarvel:" : "ostrel:") + info + ":" + std::to_string(c.line) + ": warning: ";
  EXPECT_EQ(first.rfind(where, 0), 0u) << r.err;
  EXPECT_NE(first.find(c.phrase), std::string::npos) << r.err;
  EXPECT_TRUE(s.read(c.quarvel ? "t.cam" : "t.scr") == c.written);
}

const std::string kNinetyX(90, 'x');

INSTANTIATE_TEST_SUITE_P(
    Mistakes, MistakeTest,
    testing::Values(
        // ostrel: line 11 holds field 1 of the first entry, 120 at column 33.
        Mistake{"scr_number_one_column_left", false,
                edit(kScrInfo, 11, "  field 1                     : 120"), 11,
                "is read as 20: the number 120 starts at the 33rd character, but only what stands "
                "from column 33 (the 34th character) on is read",
                le32(with(kScrFields, 3, 20))},
        Mistake{"scr_number_three_columns_left", false,
                edit(kScrInfo, 13, "  field 3                   : 4500"), 13,
                "the number 4500 starts at the 31st character", le32(with(kScrFields, 5, 0))},
        Mistake{"scr_number_wholly_left", false, edit(kScrInfo, 13, "  field 3 : 4500"), 13,
                "the number 4500 at the 13th character stands too far left",
                le32(with(kScrFields, 5, 0))},
        Mistake{"scr_tab_before_the_column", false, edit(kScrInfo, 13, "  field 3\t\t\t: 4500"), 13,
                "a tab stands in front of column 33", le32(with(kScrFields, 5, 0))},
        Mistake{"scr_thousands_separator", false,
                edit(kScrInfo, 13, "  field 3                      : 4,500"), 13,
                "is read as 4: \"4,500\" holds a separator", le32(with(kScrFields, 5, 4))},
        Mistake{"scr_decimal_point", false,
                edit(kScrInfo, 14, "  field 4                      : 16.5"), 14,
                "\"16.5\" holds a separator or a decimal point", le32(kScrFields)},
        // A long line moves every line below it: the blocks behind it are
        // read one line late.
        Mistake{"scr_long_line_in_a_block", false,
                edit(kScrInfo, 16, "View 1, entry 2 " + kNinetyX), 16,
                "this line is 106 characters long; a line of 79 characters or more counts as "
                "several lines here, so it counts as 2 lines and every line below it moves down "
                "by 1",
                le32({2, 2, 1, 120, 0, 4500, 16, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        Mistake{"scr_long_line_of_trailing_spaces", false, edit(kScrInfo, 10, std::string(85, ' ')),
                10, "85 of them spaces at its end, which an editor does not show",
                le32({2, 2, 1, 0, 120, 0, 4500, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        // The long line's warning comes first, before the one its own
        // first piece gets.
        Mistake{"scr_long_value_line_with_a_tab", false,
                edit(kScrInfo, 11, "  field 1\t\t\t: 120" + std::string(80, ' ')), 11,
                "this line is 97 characters long, 80 of them spaces at its end",
                le32({2, 2, 1, 0, 0, 0, 4500, 0, 360, 2, 9800, 0, 75, 1, 2300})},
        // A third block in view 1 without raising its count is read as view
        // 2's entry, and view 2's own block is left behind.
        Mistake{"scr_block_added_without_its_count", false,
                edit(kScrInfo, 23,
                     "View 1, entry 3\r\n\r\n  field 1                      : 1\r\n"
                     "  field 2                      : 2\r\n  field 3                      : 3\r\n"
                     "  field 4                      : 4\r\n"
                     "----------------------------------------",
                     true),
                32, "a number stands at column 33 (the 34th character) behind the last entry",
                le32({2, 2, 1, 120, 0, 4500, 16, 360, 2, 9800, 20, 1, 2, 3, 4})},
        // Numbers beyond 32 bits, both ways, in a field and a count.
        Mistake{"scr_field_below_the_range", false,
                edit(kScrInfo, 11, "  field 1                      : -3000000000"), 11,
                "-3000000000 does not fit in 32 bits and wraps around: it is read as 1294967296",
                le32(with(kScrFields, 3, 1294967296))},
        Mistake{"scr_field_above_the_range", false,
                edit(kScrInfo, 11, "  field 1                      : 4294967416"), 11,
                "4294967416 does not fit in 32 bits", le32(kScrFields)},
        Mistake{"scr_count_above_the_range", false,
                edit(kScrInfo, 5, "NUMBER OF CAMERA VIEWS: 4294967298"), 5,
                "the view count 4294967298 does not fit in 32 bits", le32(kScrFields)},
        Mistake{"scr_count_below_the_range", false,
                edit(kScrInfo, 7, "Entries in view 2     : -4294967295"), 7,
                "-4294967295 does not fit in 32 bits and wraps around: it is read as 1",
                le32(kScrFields)},
        // quarvel: line 12 holds field 3 of camera 1, 250 at column 40.
        Mistake{"cam_number_one_column_left", true,
                edit(kCamInfo, 12, "  field 3                              250"), 12,
                "is read as 50: the number 250 starts at the 40th character",
                camFile(with(kCam1, 2, 50))},
        Mistake{"cam_tab_before_the_column", true, edit(kCamInfo, 14, "  field 5\t\t\t\t1200"), 14,
                "a tab stands in front of column 40 (the 41st character)",
                camFile(with(kCam1, 4, 0))},
        Mistake{"cam_thousands_separator", true,
                edit(kCamInfo, 14, "  field 5                               1,200"), 14,
                "\"1,200\" holds a separator", camFile(with(kCam1, 4, 1))},
        Mistake{"cam_long_line_in_a_block", true,
                edit(kCamInfo, 9, "  (fields of camera 1)" + kNinetyX), 9,
                "counts as 2 lines and every line below it moves down by 1",
                camFile({0, 1, 0, 250, -40, 1200, 0, 90, 5})},
        Mistake{"cam_camera_number_below_the_range", true, edit(kCamInfo, 8, "Camera -4294967295"),
                8, "the camera number -4294967295 does not fit in 32 bits", camFile(kCam1)},
        Mistake{"cam_count_above_the_range", true,
                edit(kCamInfo, 6, "NUMBER OF CAMERAS: 4294967299"), 6,
                "the camera count 4294967299 does not fit in 32 bits", camFile(kCam1)},
        Mistake{"cam_field_below_the_range", true,
                edit(kCamInfo, 10, "  field 1                               -2147483649"), 10,
                "it is read as 2147483647", camFile(with(kCam1, 0, 2147483647))}),
    ByName());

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

class NotTextTest : public testing::TestWithParam<NotText> {};

TEST_P(NotTextTest, IsRefusedAndChangesNothing) {
  const NotText& c = GetParam();
  Scratch s;
  std::string info = c.quarvel ? "t.ca_" : "t.sc_";
  std::string old = c.quarvel ? camFile(kCam1) : le32({1, 0});
  s.write(info, c.info);
  s.write(c.quarvel ? "t.cam" : "t.scr", old);
  RunResult r = s.run(c.quarvel ? kQuarvel : kOstrel, {info});
  EXPECT_EQ(r.status, 1);
  // An error, and then that it changed nothing.
  std::string program = c.quarvel ? "quarvel" : "ostrel";
  EXPECT_EQ(r.err, program + ":" + info + c.err + program +
                       ": note: nothing was written; the files are as they were\n");
  EXPECT_TRUE(s.read(c.quarvel ? "t.cam" : "t.scr") == old);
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
                ":1: error: holds NUL bytes: it is not a text file\n"}),
    ByName());

TEST(TextTest, AUtf8MarkBeforeTheHeaderOnLineOneIsSkipped) {
  Scratch s;
  s.write("t.sc_", "\xEF\xBB\xBF" + kScrInfo.substr(kScrInfo.find("NUMBER")));
  s.write("t.ca_", "\xEF\xBB\xBF" + kCamInfo.substr(kCamInfo.find("NUMBER")));
  s.write("t.cam", kOneCamera);
  RunResult scr = s.run(kOstrel, {"t.sc_"});
  EXPECT_EQ(scr.status, 0);
  EXPECT_EQ(withoutNotes(scr.err), "");
  EXPECT_TRUE(s.read("t.scr") == le32(kScrFields));
  RunResult cam = s.run(kQuarvel, {"t.ca_"});
  EXPECT_EQ(cam.status, 0);
  EXPECT_EQ(withoutNotes(cam.err), "");
  EXPECT_TRUE(s.read("t.cam") == camFile(kCam1));
}

TEST(TextTest, WhatStandsBehindTheLastEntryIsNeverRefused) {
  Scratch s;
  s.write("t.sc_", kScrInfo + std::string("\0\0binary\0", 9));
  RunResult r = s.run(kOstrel, {"t.sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(s.read("t.scr") == le32(kScrFields));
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
  RunResult r = s.run(c.quarvel ? kQuarvel : kOstrel, {"--check", info});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(withoutNotes(r.err).rfind(c.errStart, 0), 0u) << r.err;
  if (c.errStart.empty()) {
    EXPECT_EQ(withoutNotes(r.err), "");
  }
  // Nothing written: the folder holds what it held, the CAM file unchanged.
  EXPECT_EQ(s.entries().size(), c.quarvel ? 2u : 1u);
  if (c.quarvel) {
    EXPECT_TRUE(s.read("t.cam") == kOneCamera);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckTest,
    testing::Values(
        CheckCase{"scr_clean", false, kScrInfo, 0,
                  "t.scr would be written: view count 2, 2 + 1 entries, 60 bytes\n", ""},
        CheckCase{"scr_with_a_warning", false, edit(kScrInfo, 13, "  field 3\t\t\t: 4500"), 1,
                  "t.scr would be written: view count 2, 2 + 1 entries, 60 bytes\n",
                  "ostrel:T.SC_:13: warning: field 3 of entry 1 of view 1 is read as 0: a tab"},
        CheckCase{"scr_with_an_error", false, edit(kScrInfo, 6, "Entries in view 1     : 51"), 1,
                  "", "ostrel:T.SC_:6: error: view 1 has 51 entries"},
        CheckCase{"cam_clean", true, kCamInfo, 0,
                  "t.cam would be rewritten: 3 cameras, 129 bytes, keeping its tail of 17 bytes\n",
                  ""},
        CheckCase{"cam_with_a_warning", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS: 2"), 1,
                  "t.cam would be rewritten: 2 cameras, 93 bytes, keeping its tail of 17 bytes\n",
                  "quarvel:T.CA_:32: warning: camera 3 has a block, but the camera count"},
        CheckCase{"cam_with_an_error", true, edit(kCamInfo, 8, "Camera 101"), 1, "",
                  "quarvel:T.CA_:8: error: this line opens a camera block with the number 101"}),
    ByName());

TEST(CheckTest, AMissingInfoFileIsNotFound) {
  Scratch s;
  RunResult r = s.run(kOstrel, {"--check", "nosuch.sc_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "I can't find 'nosuch.sc_' file !!!\n");
  EXPECT_TRUE(s.entries().empty());
}

}  // namespace

namespace {

TEST(MessageTest, AControlCharacterInANameIsShownEscaped) {
  Scratch s;
  RunResult missing = s.run(kOstrel, {"a\x1B[2Jb.sc_"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("I can't find 'a\\x1B[2Jb.sc_' file !!!\n"), std::string::npos);
#ifndef _WIN32  // Windows names cannot hold control characters
  s.write("c\rd.sc_", std::string("\0", 1));
  RunResult bad = s.run(kOstrel, {"c\rd.sc_"});
  EXPECT_EQ(withoutNotes(bad.err),
            "ostrel:c\\x0Dd.sc_:1: error: holds NUL bytes: it is not a text file\n");
#endif
}

}  // namespace
