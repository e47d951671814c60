#include "quarvel/cam_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/base/little_endian.h"
#include "quarvel/cam_file.h"
#include "tests/by_name.h"
#include "tests/info_text.h"
#include "tests/valid_files.h"

namespace quarvel {
namespace {

using Fields = std::vector<long long>;

// The name given to the reader is the one a Failure carries in where().file, which CamErrorTest
// compares; change both together. A Failure passes through here uncaught, and the warnings
// gathered before it stay with the caller.
CamInfo parse(const std::string& text, frame::Warnings& warnings) {
  frame::LineReader reader = frame::LineReader::fromText(text, "t.ca_");
  return readCamInfo(reader, warnings);
}

// Turns the encoded bytes back into numbers, four bytes each, so a mismatch prints as a list of
// fields. The first is the count and each camera adds nine, so one camera gives ten numbers.
Fields blockFields(const CamInfo& info) {
  std::string bytes = encodeCameraBlock(info);
  Fields fields;
  // The bound is on the end of the group, so one to three bytes left over at the end are dropped
  // and would not show in the result.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    // The cast to a signed 32-bit value comes before the widening to long long: the bytes of -1
    // would otherwise arrive as 4294967295 and not equal a -1 in the expected fields.
    fields.push_back(static_cast<std::int32_t>(frame::getFixed32(bytes.data() + i)));
  }
  return fields;
}

struct ScanCase {
  const char* name;
  std::string text;
  Fields block;  // count and records, as written
  std::vector<std::string> warnings;
};

class CamScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(CamScanTest, ReadsCountAndCameras) {
  frame::Warnings warnings;
  CamInfo info = parse(GetParam().text, warnings);
  // Comparing the encoded form proves that a camera above the count is left out, which a look at
  // the parsed records alone would not.
  EXPECT_EQ(blockFields(info), GetParam().block);
  std::vector<std::string> messages;
  for (const frame::Diagnostic& d : warnings.list()) {
    messages.push_back(std::to_string(d.line) + ": " + d.message);
  }
  // The whole lists are compared, so an extra, a missing or a reordered warning fails the case.
  EXPECT_EQ(messages, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, CamScanTest,
    testing::Values(
        ScanCase{"cameras_in_any_order",
                 camCount("3") + camBlock(3) + camBlock(1) + camBlock(2),
                 join({{3}, camFields(1), camFields(2), camFields(3)}),
                 {}},
        ScanCase{"undescribed_place_is_zero",
                 camCount("4") + camBlock(1) + camBlock(2) + camBlock(3),
                 join({{4}, camFields(1), camFields(2), camFields(3), camFields(0)}),
                 {"1: line 1 says 4 cameras, but camera 4 has no block: it is written as zeros; "
                  "make it 3, or add its block"}},
        ScanCase{"camera_above_count_not_written",
                 camCount("3") + camBlock(1) + camBlock(2) + camBlock(3) + camBlock(5),
                 join({{3}, camFields(1), camFields(2), camFields(3)}),
                 {"35: line 1 says 3 cameras, but camera 5 has a block, which is not written: make "
                  "it 5"}},
        ScanCase{"later_count_line_counts",
                 camCount("5") + camBlock(1) + camCount("1"),
                 join({{1}, camFields(1)}),
                 {}},
        ScanCase{"later_block_replaces_record",
                 camCount("1") + camBlock(1) + camBlock("1", {9, 8, 7, 6, 5, 4, 3, 2, 1}),
                 {1, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                 {"13: camera 1 has a block already (at line 2); the last block counts"}},
        // The skipped line and the value lines belong to the block.
        ScanCase{"keyword_inside_a_block_is_consumed",
                 camCount("1") + "Camera 1\r\nCamera 7 (skipped)\r\n" +
                     at("Camera 9: NUMBER OF CAMERAS", 40, "5") +
                     linesFrom(camBlock(1), cameraFieldLine(2)),
                 {1, 5, 12, 13, 14, 15, 16, 17, 18, 19},
                 // A value line that names the word but holds its value opens
                 // nothing, and is no sign of a block that ended early.
                 {}},
        ScanCase{
            "camera_as_part_of_a_word_opens_a_block",
            camCount("2") + "Cameras 2\r\n" + withoutLine(camBlock(2), kCameraLine) + camBlock(1),
            join({{2}, camFields(1), camFields(2)}),
            {}},
        ScanCase{"count_keyword_wins_over_camera",
                 "NUMBER OF CAMERAS: 1 (Camera)\r\n" + camBlock(1),
                 join({{1}, camFields(1)}),
                 {}},
        // A camera line in other letter case is named at its line.
        ScanCase{"keywords_are_case_sensitive",
                 "number of cameras: 3\r\ncamera 1\r\n" + camCount("0"),
                 {0},
                 {"2: this line opens no block: write \"Camera 1\", with a capital C"}},
        // A comment that mentions the words is no header typed in other case.
        ScanCase{"comment_with_the_words_of_the_count",
                 "; the number of cameras comes next\r\n" + camBlock(1),
                 {0},
                 {"0: no line holds \"NUMBER OF CAMERAS\" in capitals, so no camera is written"}},
        ScanCase{"no_keyword_at_all",
                 "; nothing\r\n\r\n",
                 {0},
                 {"0: no line holds \"NUMBER OF CAMERAS\" in capitals, so no camera is written"}},
        // Found last, told first: the warnings come in the order of their lines.
        ScanCase{"warnings_in_the_order_of_their_lines",
                 camCount("2") + withLine(camBlock("1", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                          cameraFieldLine(1), at("  field 1", 39, "12")),
                 join({{2}, {2, 2, 3, 4, 5, 6, 7, 8, 9}, camFields(0)}),
                 {"1: line 1 says 2 cameras, but camera 2 has no block: it is written as zeros; "
                  "make it 1, or add its block",
                  "4: field 1 of camera 1 is read as 2, not 12: add one space before 12"}},
        // Numbers on lines that are skipped, alone, are labels.
        ScanCase{"labels_with_numbers_in_and_between_blocks",
                 camCount("2") + at("Camera", 7, "1") + at("  (pit, metres)", 40, "12") +
                     linesFrom(camBlock(1), cameraFieldLine(1)) + at("; tower, metres:", 40, "30") +
                     camBlock(2),
                 join({{2}, camFields(1), camFields(2)}),
                 {}},
        ScanCase{"camera_line_in_capitals",
                 camCount("1") + "CAMERA 1\r\n" + withoutLine(camBlock(1), kCameraLine),
                 join({{1}, camFields(0)}),
                 {"2: this line opens no block: write \"Camera 1\", with a capital C"}},
        ScanCase{"camera_words_that_open_nothing",
                 camCount("0") + "   camera 1\r\ncamera 1 looks at the pit\r\n",
                 {0},
                 {}},
        // A line added in the first block: its field 9 is pushed out, and
        // its labels stand one off against the next block's from the line
        // added on, which is named.
        ScanCase{"a_field_line_pushed_out_of_the_first_block",
                 camCount("2") +
                     withLine(camBlock(1), cameraFieldLine(3),
                              at("  field 3", 40, "13") + at("  extra", 40, "7")) +
                     camBlock(2),
                 join({{2}, {11, 12, 13, 7, 14, 15, 16, 17, 18}, camFields(2)}),
                 {"7: field 4 of camera 1 falls on a line with a label that no field of the block "
                  "of camera 2 has: a line above is missing or extra (the block of camera 1 is "
                  "read from line 2 on)"}},
        // A field line deleted in the last block: its last field is read
        // from the line behind it. Where that line's label is no field's,
        // it cannot be told from a last field the modder labelled in words
        // of their own; where it is a field's but for its digits, it is
        // told.
        ScanCase{"a_field_line_deleted_in_the_last_block_before_a_numbered_label",
                 camCount("3") + camBlock(1) + camBlock(2) +
                     withoutLine(camBlock(3), cameraFieldLine(9)) + at("  field 10", 40, "83"),
                 join({{3}, camFields(1), camFields(2), {31, 32, 33, 34, 35, 36, 37, 38, 83}}),
                 {"34: field 9 of camera 3 falls on a line with a label that no field of the "
                  "block of camera 1 has: a line above is missing or extra (the block of camera 3 "
                  "is read from line 24 on)"}},
        // Behind the first block, or the only one, a line like a field's but
        // for its digits is a label of its own, as behind a later block.
        ScanCase{"a_numbered_label_behind_the_only_block",
                 camCount("1") + camBlock(1) + at("  field 10", 40, "5"),
                 join({{1}, camFields(1)}),
                 {}},
        ScanCase{"a_numbered_label_behind_the_first_block",
                 camCount("2") + camBlock(1) + at("  field 0", 40, "92") + camBlock(2),
                 join({{2}, camFields(1), camFields(2)}),
                 {}},
        ScanCase{"numbered_labels_under_the_camera_line_and_behind_the_first_block",
                 camCount("2") + at("Camera", 7, "1") + at("  field 10", 40, "42") +
                     linesFrom(camBlock(1), cameraFieldLine(1)) + at("  field 0", 40, "92") +
                     camBlock(2),
                 join({{2}, camFields(1), camFields(2)}),
                 {}},
        ScanCase{"several_places_undescribed",
                 camCount("3") + camBlock(2),
                 join({{3}, camFields(0), camFields(2), camFields(0)}),
                 {"1: line 1 says 3 cameras, but cameras 1 and 3 have no block: they are written "
                  "as zeros; add their blocks"}},
        // A camera described three times: the third names both blocks above.
        ScanCase{"a_camera_described_three_times",
                 camCount("1") + camBlock(1) + camBlock(1) + camBlock(1),
                 join({{1}, camFields(1)}),
                 {"13: camera 1 has a block already (at line 2); the last block counts",
                  "24: camera 1 has a block already (at lines 2 and 13); the last block counts"}},
        // Beyond the cameras a file holds, a line in small letters is a
        // comment, not a camera line typed in other case.
        ScanCase{"camera_101_in_small_letters_is_a_comment",
                 camCount("1") + camBlock(1) + "camera 101\r\nCAMERA 0\r\n",
                 join({{1}, camFields(1)}),
                 {}},
        // A line added in a block that is not the first: its labels, one
        // off against the first block's from the line added on, tell the
        // shift at that line.
        ScanCase{"a_field_line_pushed_out_of_a_later_block",
                 camCount("2") + camBlock(1) +
                     withLine(camBlock(2), cameraFieldLine(3),
                              at("  field 3", 40, "23") + at("  extra", 40, "7")),
                 join({{2}, camFields(1), {21, 22, 23, 7, 24, 25, 26, 27, 28}}),
                 {"18: field 4 of camera 2 falls on a line with a label that no field of the "
                  "block of camera 1 has: a line above is missing or extra (the block of camera 2 "
                  "is read from line 13 on)"}},
        // Behind a later block, a line like a field's but for its digits is
        // a label of its own.
        ScanCase{"a_numbered_label_behind_a_later_block",
                 camCount("2") + camBlock(1) + camBlock(2) + at("  field 10", 40, "81"),
                 join({{2}, camFields(1), camFields(2)}),
                 {}},
        ScanCase{"hundred_cameras_fit",
                 [] {
                   std::string text = camCount("100");
                   for (int n = 100; n >= 1; --n) text += camBlock(n);
                   return text;
                 }(),
                 [] {
                   Fields f{100};
                   for (int n = 1; n <= 100; ++n) f = join({f, camFields(n)});
                   return f;
                 }(),
                 {}}),
    ByName());

// Valid files in many styles, labels and comments that hold numbers
// included, read without a warning and as they were written.
TEST(CamValidFileTest, GeneratedValidFilesGetNoWarning) {
  ValidFiles files(2319);
  // The generator is captured by reference, so the calls share one object and its state. The
  // second function returns only the count and the records, as no tail takes part here.
  expectReadAsWritten(
      3000, [&] { return files.cam(); },
      [](const std::string& text, frame::Warnings& w) {
        return encodeCameraBlock(parse(text, w));
      });
}

struct ErrorCase {
  const char* name;
  std::string text;
  long line;
  std::string message;
};

class CamErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(CamErrorTest, NamesTheLine) {
  frame::Warnings warnings;
  try {
    parse(GetParam().text, warnings);
    // Without this, a text that is wrongly accepted would pass, since the checks stand in the
    // handler. It records the failure without throwing.
    ADD_FAILURE() << "no error";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, "t.ca_");
    EXPECT_EQ(f.where().line, GetParam().line);
    EXPECT_EQ(f.where().message, GetParam().message);
    // The line is the error: no warning about it first.
    for (const frame::Diagnostic& d : warnings.list()) EXPECT_NE(d.line, f.where().line);
  }
}

// ""Camera" opens a block, but N is no camera number ..."
std::string outside(const std::string& number) {
  // The number is taken as text, so that the case spells it just as the message must show it, sign
  // included.
  return "\"Camera\" opens a block, but " + number +
         " is no camera number (1 to 100): write \"camera\" in other lines";
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CamErrorTest,
    testing::Values(
        ErrorCase{"camera_101", camCount("1") + camBlock(1) + camBlock(101), 13, outside("101")},
        ErrorCase{"camera_0", camCount("1") + camBlock(0), 2, outside("0")},
        ErrorCase{"negative_camera", camBlock("-3", Fields(9, 0)), 1, outside("-3")},
        // 65537 keeps 1 in its low 16 bits; it is still no camera of the table.
        ErrorCase{"no_16_bit_truncation", camBlock("65537", Fields(9, 0)), 1, outside("65537")},
        ErrorCase{"comment_with_camera", "; Camera views of track 7\r\n", 1,
                  "\"Camera\" opens a block, but no camera number follows it (1 to 100): write "
                  "\"camera\" in other lines"},
        ErrorCase{"count_101", "\r\n" + camCount("101"), 2,
                  "the camera count is 101, but a CAM file holds at most 100 cameras"},
        ErrorCase{"negative_count", camCount("-1"), 1,
                  "the camera count is -1 (4294967295 as a count), but a CAM file holds at most "
                  "100 cameras"},
        ErrorCase{"ends_inside_a_block", camCount("1") + linesTo(camBlock(1), cameraFieldLine(4)),
                  8, "the file ends before field 5 of camera 1"},
        ErrorCase{"ends_behind_the_camera_line", camCount("1") + "Camera 1", 3,
                  "the file ends before field 1 of camera 1"}),
    ByName());

}  // namespace
}  // namespace quarvel
