// Every piece of advice leads to the file meant: each fix made as its
// message words it, and the text read again, until no warning is left; the
// bytes then are those meant. Where the file cannot tell which line is
// wrong (a count among two, a line missing or extra), the message gives no
// fix to make blindly. In memory, over the example track and over valid
// files in many styles with one mistake each.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/line_reader.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"
#include "tests/follow_advice.h"
#include "tests/info_text.h"
#include "tests/same_bytes.h"
#include "tests/valid_files.h"

namespace {

std::string source(const std::string& path) {
  std::ifstream in(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kScrInfo = source("examples/track7.sc_");
const std::string kCamInfo = source("examples/track7.ca_");
const std::vector<long long> kScrFields = {2, 2,    1,  120, 0, 4500, 16, 360,
                                           2, 9800, 20, 75,  1, 2300, -12};
const std::vector<long long> kCamFields = {3, 1,    0,   250,  -40,  1200, 0,  90, 5, 0,
                                           2, 1,    980, 35,   2600, 180,  60, 5,  1, 3,
                                           0, 1750, -10, 4100, 270,  75,   8,  0};

std::vector<long long> with(std::vector<long long> fields, std::size_t index, long long value) {
  fields[index] = value;
  return fields;
}

// What a read of the text gives: the bytes, or the error; and the first
// message with its line (an error's advice alone, behind what it says of
// the line).
struct Reading {
  std::string bytes;
  bool failed = false;
  std::size_t warnings = 0;
  frame::LineNumber line = 0;
  std::string message;
};

Reading readText(bool cam, const std::string& text) {
  frame::LineReader reader = frame::LineReader::fromText(text, cam ? "t.ca_" : "t.sc_");
  frame::Warnings warnings;
  Reading r;
  try {
    r.bytes = cam ? quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings))
                  : ostrel::encodeScr(ostrel::readScrInfo(reader, warnings));
  } catch (const frame::Failure& f) {
    r.failed = true;
    r.line = f.where().line;
    r.message = f.where().message;
    if (std::size_t advice = r.message.find("; line"); advice != std::string::npos)
      r.message = r.message.substr(advice + 2);
    return r;
  }
  r.warnings = warnings.list().size();
  if (r.warnings > 0) {
    r.line = warnings.list()[0].line;
    r.message = warnings.list()[0].message;
  }
  return r;
}

// The text read and each first message's fix made, until none is left or
// one gives no fix to make: the last reading, and the messages followed.
struct Followed {
  Reading last;
  std::vector<std::string> said;
  bool stuck = false;  // a message with no fix to make blindly
};

Followed followAll(bool cam, std::string text) {
  Followed f;
  for (int round = 0; round < 8; ++round) {
    f.last = readText(cam, text);
    if (!f.last.failed && f.last.warnings == 0) return f;
    f.said.push_back(std::to_string(f.last.line) + ": " + f.last.message);
    if (!followAdvice(text, f.last.line, f.last.message)) {
      f.stuck = true;
      return f;
    }
  }
  // Advice that goes round (a count made 1, then 0 again) is no fix.
  ADD_FAILURE() << "advice that goes round: " << f.said.back() << "\n" << text;
  f.stuck = true;
  return f;
}

std::string edit(const std::string& text, std::size_t n, const std::string& line) {
  return withLine(text, n, line + "\r\n");
}

struct AdviceCase {
  const char* name;
  bool cam;
  std::string text;
  std::vector<long long> meant;  // what following the advice builds; {}: no fix to follow
  std::string firstSays = {};    // part of the first message
};

// Entry blocks that name no view: "Entry 1" heads each.
const std::string kUnheaded =
    edit(edit(edit(kScrInfo, 9, "Entry 1"), 16, "Entry 2"), 23, "Entry 1");

TEST(AdviceTest, EachFixMadeAsWordedBuildsWhatWasMeant) {
  for (const AdviceCase& c : std::vector<AdviceCase>{
           // Counts in a file whose blocks do not tell the views apart:
           // each count that could be wrong, and what the blocks add up to.
           {"view_1_count_low_without_heads",
            false,
            edit(kUnheaded, 6, "Entries in view 1     : 1"),
            {},
            "25: lines 6 and 7 say 1 + 1 entries for views 1 and 2, but 3 entry blocks follow: "
            "make them add up to 3 (2 + 1 or 1 + 2), as the blocks belong to the views"},
           {"view_1_count_high_without_heads",
            false,
            edit(kUnheaded, 6, "Entries in view 1     : 3"),
            {},
            "30: lines 6 and 7 say 3 + 1 entries for views 1 and 2, but 3 entry blocks follow: "
            "make them add up to 3 (2 + 1 or 3 + 0), as the blocks belong to the views"},
           // The heads tell which count: here view 1's, made 0 in a decoded
           // file of 1 + 0 entries.
           {"view_1_count_zeroed_with_heads_behind",
            false,
            edit(edit(linesTo(kScrInfo, 15), 6, "Entries in view 1     : 0"), 7,
                 "Entries in view 2     : 0"),
            {2, 1, 0, 120, 0, 4500, 16}},
           {"view_2_count_high_after_headed_view_1",
            false,
            linesTo(kScrInfo, 22),
            {2, 2, 0, 120, 0, 4500, 16, 360, 2, 9800, 20}},
           // A separator or a spaced sign beside letters of two bytes.
           {"accents_beside_a_separator", false,
            edit(kScrInfo, 13, atColumn("  field 3 d\xC3\xA9j\xC3\xA0", 33, "2,300")),
            with(kScrFields, 5, 2300)},
           {"accent_beside_a_spaced_minus", false,
            edit(kScrInfo, 14, atColumn("  n\xC2\xB0 4", 33, "- 1072")),
            with(kScrFields, 6, -1072)},
           {"number_erased", false, edit(kScrInfo, 12, "  field 2"), kScrFields,
            "12: field 2 of entry 1 of view 1 is read as 0: no number stands at Col 34; add 24 "
            "spaces at the end of the line, then write its number"},
           // A value line of the last entry deleted, with a number on the
           // line behind it: the labels, one field off against the entries
           // above, or a last one that none of theirs is, tell the shift.
           {"value_line_deleted_in_the_last_entry",
            false,
            withoutLine(edit(kScrInfo, 29, atColumn("Entry 9", 33, "83")), 26),
            {},
            "26: field 2 of entry 1 of view 2 falls on a line with the label of field 3 of entry "
            "1 of view 1: a line above is missing or extra (entry 1 of view 2 is read from line "
            "23 on)"},
           // Camera lines.
           {"camera_number_one_column_left", true, edit(kCamInfo, 20, "Camera2"), kCamFields,
            "20: \"Camera\" opens a block, but no camera number stands at Col 8: add one space "
            "before 2"},
           {"camera_line_in_small_letters_with_text", true,
            edit(kCamInfo, 20, "camera 2: the tower"), kCamFields},
           {"camera_line_in_capitals_with_text", true, edit(kCamInfo, 32, "CAMERA 3 = )"),
            kCamFields},
           {"camera_count_too_high", true, edit(kCamInfo, 6, "NUMBER OF CAMERAS: 4"), kCamFields,
            "6: line 6 says 4 cameras, but camera 4 has no block: it is written as zeros; make it "
            "3, or add its block"},
           {"tab_before_a_camera_field", true, edit(kCamInfo, 12, "  field 3\t250"), kCamFields,
            "12: field 3 of camera 1 is read as 0, not 250: a tab counts as one character here; "
            "replace the tab with 31 spaces"},
       }) {
    SCOPED_TRACE(c.name);
    Followed f = followAll(c.cam, c.text);
    ASSERT_FALSE(f.said.empty()) << "the mistake got no message";
    if (!c.firstSays.empty()) {
      EXPECT_EQ(f.said[0], c.firstSays);
    }
    if (c.meant.empty()) {
      EXPECT_TRUE(f.stuck && f.said.size() == 1) << f.said.back();
      continue;
    }
    EXPECT_FALSE(f.stuck) << f.said.back();
    EXPECT_BYTES_EQ(f.last.bytes, le32(c.meant));
  }
}

// A field line of a camera deleted, with a blank line, a comment or the
// next block behind the block: the field that falls out of the block is a
// line missing, never a number to write there.
// The labels are the modder's own: the last field of a later block
// labelled otherwise than the blocks above gets no warning. (A field line
// deleted from the last block, which reads the line behind it as its last
// field, looks the same where that line's label is no field's, and so is
// not told either.)
TEST(AdviceTest, ALaterBlocksLastFieldLabelledOtherwiseIsNoMistake) {
  for (const AdviceCase& c : std::vector<AdviceCase>{
           {"scr", false, edit(kScrInfo, 28, atColumn("  zoom", 33, "-12")), kScrFields},
           {"cam", true, edit(kCamInfo, 42, atColumn("  height", 40, "0")), kCamFields},
       }) {
    SCOPED_TRACE(c.name);
    Reading r = readText(c.cam, c.text);
    EXPECT_FALSE(r.failed || r.warnings > 0) << r.line << ": " << r.message;
    EXPECT_BYTES_EQ(r.bytes, le32(c.meant));
  }
}

TEST(AdviceTest, AFieldLineDeletedIsToldAsALineMissing) {
  const std::string comment = "; camera on the bridge, looks back";
  for (int field = 1; field <= 9; ++field) {
    for (const std::string& behind : {std::string("\r\n"), comment + "\r\n", std::string()}) {
      std::string text =
          withLine(withoutLine(kCamInfo, 9 + static_cast<std::size_t>(field)), 18, behind);
      SCOPED_TRACE("field " + std::to_string(field) + " deleted, then '" + behind + "'");
      Reading r = readText(true, text);
      EXPECT_NE(r.message.find("a line above is missing or extra"), std::string::npos)
          << r.line << ": " << r.message;
    }
  }
}

// The last entry's closing line, a label with a number, doubled behind it:
// it moves no field, and asks for no entry more (a count made higher then
// asks for it back).
TEST(AdviceTest, ALabelDoubledBehindTheLastEntryAsksForNoCount) {
  const std::string closing = atColumn("  field 10                     :", 33, "54") + "\r\n";
  Reading r = readText(false, withLine(kScrInfo, 29, closing + closing));
  EXPECT_EQ(r.warnings, 0u) << r.line << ": " << r.message;
  EXPECT_BYTES_EQ(r.bytes, le32(kScrFields));
}

// One mistake of a kind a modder makes, in a valid file: a value line
// deleted (0) or doubled (1), a number one column left (2), a tab in front
// of it (3).
std::string withMistake(const std::string& text, std::size_t column, std::mt19937& rng, int kind) {
  std::vector<std::size_t> values;  // the lines that hold a number at the column
  for (std::size_t n = 1;; ++n) {
    std::string line = lines(text, n, n);
    if (line.empty()) break;
    if (line.size() > column + 2 && line[column] != ' ' && line[column - 1] == ' ' &&
        line.find_first_of("0123456789", column) < line.find_first_of("\r\n", column))
      values.push_back(n);
  }
  if (values.empty()) return text;
  std::size_t n = values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
  std::string line = lines(text, n, n);
  switch (kind) {
    case 0:
      return withoutLine(text, n);
    case 1:
      return withLine(text, n, line + line);
    case 2:
      return withLine(text, n, line.erase(column - 1, 1).insert(line.find('\r'), " "));
    default: {
      std::size_t label = line.find_last_not_of(' ', column - 1) + 1;
      return withLine(text, n, line.replace(label, column - label, "\t"));
    }
  }
}

// Over valid files in many styles, labels with numbers on skipped lines
// and between the blocks among them: no warning as they are, and with one
// mistake, never a wrong file once the advice followed leaves no warning.
TEST(AdviceTest, NoWrongFileWithTheWarningsGone) {
  for (unsigned seed : {3407u, 1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,
                        10u,   11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ValidFiles files(seed);
    std::mt19937 rng(seed);
    for (int i = 0; i < 400; ++i) {
      bool cam = i % 2 == 1;
      ValidFile f = cam ? files.cam() : files.scr();
      Reading valid = readText(cam, f.text);
      ASSERT_FALSE(valid.failed || valid.warnings > 0)
          << valid.line << ": " << valid.message << "\n"
          << f.text;
      // Left out of .sc_ files, where the file cannot show them: a value
      // line deleted in the last entry when the line behind it holds a
      // number under a label of its own (read as the entry's last field; a
      // file of one entry, or of two whose last fields are labelled apart,
      // has no labels to tell it by); beyond the first seed, a skipped line
      // with a number doubled in a file of one entry (a valid file may hold
      // two such lines alike, and the block's other lines read as well).
      int kind = cam ? (i / 2) % 4 : (seed == 3407u ? 1 + (i / 2) % 3 : 2 + (i / 2) % 2);
      std::string text =
          withMistake(f.text, cam ? quarvel::kFieldColumn : ostrel::kFieldColumn, rng, kind);
      Followed followed = followAll(cam, text);
      if (followed.stuck || followed.last.failed || followed.last.warnings > 0) continue;
      EXPECT_BYTES_EQ(followed.last.bytes, le32(f.fields))
          << "mistake " << kind << ": "
          << (followed.said.empty() ? "no message" : followed.said.back()) << "\n"
          << text;
    }
  }
}

}  // namespace
