// The way back from SCR and CAM files to info text, checked as a round trip
// over many generated files, and for the files it must refuse.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "frame/base/little_endian.h"
#include "frame/binary/binary_reader.h"
#include "frame/binary/byte_window.h"
#include "frame/files/fault_injection.h"
#include "frame/text/line_reader.h"
#include "ostrel/ostrel_tool.h"
#include "ostrel/scr_decode.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/same_bytes.h"

namespace {

// Goes the whole way from info text in memory to SCR bytes: the reader parses the text, and the
// parsed result is encoded. Warnings pile up in the caller's list, so a test that wants none has
// to look at that list itself.
std::string scrOf(const std::string& text, frame::Warnings& warnings) {
  frame::LineReader reader = frame::LineReader::fromText(text, "t.sc_");
  return ostrel::encodeScr(ostrel::readScrInfo(reader, warnings));
}

// Gives the count and the cameras only, never a tail. Tests that compare with a whole CAM file add
// the tail themselves.
std::string camBlockOf(const std::string& text, frame::Warnings& warnings) {
  frame::LineReader reader = frame::LineReader::fromText(text, "t.ca_");
  return quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings));
}

// Every line ends in CR LF, and is shorter than 79 characters without it.
void expectShortLines(const std::string& text) {
  // A failed ASSERT_ returns from this helper alone, so the calling test goes on to its own
  // comparison. This check comes first because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::istringstream lines(text);
  std::string line;
  // getline removes the LF and leaves the CR, so a blank line written as CR LF arrives as one
  // character. An empty string here therefore means that the CR was missing.
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty()) << "a line ends in LF alone";
    ASSERT_EQ(line.back(), '\r') << line;
    line.pop_back();
    // With the closing CR taken off, another one would be a stray CR inside the line.
    ASSERT_EQ(line.find('\r'), std::string::npos) << line;
    ASSERT_LT(line.size(), 79u) << line;
  }
}

// About one draw in eight comes from the table, which has eight entries to match the second % 8.
// The edges include both sides of the signed 32-bit limit, 0x7FFFFFFF and 0x80000000, and
// 0xFFFFFFFF, which reads as -1 when signed.
std::uint32_t anyValue(std::mt19937& rng) {
  // Mostly any 32 bits, sometimes the edges.
  static const std::uint32_t kEdges[] = {0, 1, 10, 26, 3338, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  return rng() % 8 == 0 ? kEdges[rng() % 8] : static_cast<std::uint32_t>(rng());
}

// Builds each file by hand from random numbers, decodes it, encodes the text again and compares
// the bytes. No encoder is used to make the input, so the decoder also meets values that no info
// text was written for.
TEST(DecodeTest, ScrFilesComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 500; ++seed) {
    // Each file depends on its seed alone, so the seed printed with a failure is enough to make
    // the same file again. The order of the draws below is part of that: moving one changes every
    // file after it.
    std::mt19937 rng(seed);
    bool twoViews = seed % 2 == 0;
    std::uint32_t n1 = static_cast<std::uint32_t>(rng() % 51);
    // The two counts together stay within 50, the most ostrel builds, because a larger sum would
    // draw a warning and fail the check below. With n1 = 50 the divisor is 1 and n2 is 0, so there
    // is never a division by zero.
    std::uint32_t n2 = twoViews ? static_cast<std::uint32_t>(rng() % (51 - n1)) : 0;
    // Odd seeds get a view count of 0 or 1, and even seeds one of 2 or more. Seed 6 gives exactly
    // 2, while seed 4 takes any value and lifts 0 or 1 to 2, since a smaller count would mean a
    // file without the second entry count.
    std::uint32_t views =
        twoViews ? (seed % 6 == 0 ? 2 : std::max<std::uint32_t>(2, anyValue(rng))) : rng() % 2;
    std::string bytes;
    frame::putFixed32(bytes, views);
    frame::putFixed32(bytes, n1);
    // The second count is in the file only when the view count is 2 or more, which makes the
    // header 12 bytes long instead of 8.
    if (twoViews) frame::putFixed32(bytes, n2);
    // An entry is four 32-bit fields. With n1 = 3 and n2 = 2 the loop writes 20 values, or 80
    // bytes.
    for (std::uint32_t i = 0; i < 4 * (n1 + n2); ++i) frame::putFixed32(bytes, anyValue(rng));

    frame::Warnings warnings;
    std::string text = ostrel::decodeScr(bytes, "t.scr", warnings);
    // Looked at before scrOf adds to the same list, so this covers the decode alone.
    EXPECT_TRUE(warnings.list().empty()) << seed;
    expectShortLines(text);
    ASSERT_EQ(scrOf(text, warnings), bytes) << "seed " << seed << "\n" << text;
  }
}

// The same round trip for CAM files, with random bytes behind the cameras. The decoder can find
// the end of the cameras only from the count, as the tail may hold anything.
TEST(DecodeTest, CamFilesComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    // The remainder by 101 keeps the count at 100 or less, the most quarvel rewrites, so the
    // decode has no reason to warn.
    std::uint32_t count = seed <= 3
                              ? (seed - 1) * 50
                              : static_cast<std::uint32_t>(rng() % 101);  // 0, 50, 100, then any
    std::string block;
    frame::putFixed32(block, count);
    // A camera is nine 32-bit fields, 36 bytes, so 50 cameras and their count take 1804 bytes.
    for (std::uint32_t i = 0; i < 9 * count; ++i) frame::putFixed32(block, anyValue(rng));
    // Between 0 and 2999 bytes, so a file that ends right after its last camera can come up too.
    std::string tail(rng() % 3000, '\0');
    for (char& c : tail) c = static_cast<char>(rng());

    frame::Warnings warnings;
    std::string text = quarvel::decodeCam(block + tail, "t.cam", warnings);
    EXPECT_TRUE(warnings.list().empty()) << seed;
    expectShortLines(text);
    // quarvel writes the new block, then the old tail behind it.
    ASSERT_EQ(camBlockOf(text, warnings) + tail, block + tail) << "seed " << seed;
    // The list now also holds what reading the decoded text back added, so that step must be
    // silent as well.
    EXPECT_TRUE(warnings.list().empty()) << seed;
  }
}

// Starts from info text that is not in the decoder's own layout, some of it without a header or
// with more blocks than its count. The first text may differ from the info, so only what comes
// after the first encoding is compared: the bytes, and then the text.
TEST(DecodeTest, InfoTextToBinaryToTextIsStable) {
  frame::Warnings warnings;
  // The last element is spelled as a std::string because a braced list in a range-for needs
  // elements of one type. The warnings are not looked at in this test.
  for (const std::string& info :
       {scrHeader("2", {"2", "1"}) + scrEntries(3), scrHeader("0", {"1"}) + scrEntries(1),
        scrHeader("7", {"0", "0"}), std::string("no header\r\n")}) {
    std::string bytes = scrOf(info, warnings);
    std::string text = ostrel::decodeScr(bytes, "t.scr", warnings);
    EXPECT_EQ(scrOf(text, warnings), bytes);
    EXPECT_EQ(ostrel::decodeScr(scrOf(text, warnings), "t.scr", warnings), text);
  }
  for (const std::string& info : {camCount("3") + camBlock(3) + camBlock(1), camCount("0"),
                                  camCount("2") + camBlock(2) + camBlock(5)}) {
    std::string bytes = camBlockOf(info, warnings) + "tail";
    std::string text = quarvel::decodeCam(bytes, "t.cam", warnings);
    EXPECT_EQ(camBlockOf(text, warnings) + "tail", bytes);
    // The text came from bytes with a tail and is compared with a decode of the block alone, so
    // the tail must leave no trace in the text.
    EXPECT_EQ(quarvel::decodeCam(camBlockOf(text, warnings), "t.cam", warnings), text);
  }
}

// The decoder names its input in the first comment line, and here that name holds words the info
// reader looks for. The expected line says "a CAM file" or "an SCR file" in place of the name, so
// that the text still reads back as the same cameras.
TEST(DecodeTest, KeepsKeywordsOutOfItsCommentLines) {
  frame::Warnings warnings;
  std::string cam = le32({1, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::string text = quarvel::decodeCam(cam, "dir/Camera NUMBER OF CAMERAS.cam", warnings);
  // rfind with position 0 can match only at the start of the text, so this asks whether the text
  // begins with that line.
  EXPECT_EQ(text.rfind("; CAM info decoded from a CAM file.", 0), 0u);
  EXPECT_EQ(camBlockOf(text, warnings), cam);
  EXPECT_TRUE(warnings.list().empty());
  // One view with no entries: 8 bytes, all of them header.
  std::string scr = le32({1, 0});
  EXPECT_EQ(ostrel::decodeScr(scr, "NUMBER OF CAMERA VIEWS.scr", warnings)
                .rfind("; SCR info decoded from an SCR file.", 0),
            0u);
}

// The file a decode writes, byte for byte as on every platform, and the
// binary file it builds again: ostrel a new SCR file, quarvel the CAM file
// beside it, whose cameras it replaces.
TEST(DecodeTest, WritesCrLfTextThatBuildsTheSameBytes) {
  struct DecodeCase {
    const frame::Tool& tool;
    const char* binary;
    const char* info;
    std::string bytes;
    std::string text;   // the decoded text
    std::string other;  // what the binary file holds when the text is built
  };
  // The -1 and -9 show that fields are printed as signed numbers. The CAM case starts the build
  // from a file with no cameras but the same tail, so its 40 bytes of count and camera must come
  // from the text and the tail from the file being rewritten.
  const DecodeCase cases[] = {
      {ostrel::tool(), "t.scr", "t.sc_", le32({1, 1, 10, -1, 26, 3338}),
       "; SCR info decoded from t.scr.\r\n"
       "; Counts start at Col 25, entry fields at Col 34, as Notepad's status\r\n"
       "; bar counts (the first character of a line is Col 1). Lines without a\r\n"
       "; value are skipped by position: keep the number of lines in every block.\r\n"
       "NUMBER OF CAMERA VIEWS: 1\r\n"
       "Entries in view 1     : 1\r\n"
       "----------------------------------------\r\n"
       "View 1, entry 1\r\n"
       "\r\n"
       "  field 1                      : 10\r\n"
       "  field 2                      : -1\r\n"
       "  field 3                      : 26\r\n"
       "  field 4                      : 3338\r\n"
       "----------------------------------------\r\n",
       le32({1, 0})},
      {quarvel::tool(), "t.cam", "t.ca_", le32({1, 1, 2, 3, 4, 5, 6, 7, 8, -9}) + "tail\r\n",
       "; CAM info decoded from t.cam. The rest of that file\r\n"
       "; stays in it, and quarvel keeps it when it rewrites the cameras.\r\n"
       "; The count starts at Col 20, camera numbers at Col 8, fields at Col 41\r\n"
       "; (Col as Notepad's status bar counts: the first character is Col 1).\r\n"
       "; A line that holds the word camera with a capital C opens a camera\r\n"
       "; block: outside the blocks, write it with a small c.\r\n"
       "NUMBER OF CAMERAS: 1\r\n"
       "\r\n"
       "Camera 1\r\n"
       "  (fields of camera 1)\r\n"
       "  field 1                             : 1\r\n"
       "  field 2                             : 2\r\n"
       "  field 3                             : 3\r\n"
       "  field 4                             : 4\r\n"
       "  field 5                             : 5\r\n"
       "  field 6                             : 6\r\n"
       "  field 7                             : 7\r\n"
       "  field 8                             : 8\r\n"
       "  field 9                             : -9\r\n",
       le32({0}) + "tail\r\n"}};
  for (const DecodeCase& p : cases) {
    SCOPED_TRACE(p.binary);
    Scratch s;
    s.write(p.binary, p.bytes);
    RunResult decoded = runInProcess(p.tool, {"--decode", s.path(p.binary)});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(s.read(p.info), p.text);
    // The same decode sent to standard output, here without --decode: the tool has to see for
    // itself that the file is binary.
    EXPECT_EQ(runInProcess(p.tool, {"-o", "-", s.path(p.binary)}).out, p.text);
    // Built again over a binary file of other cameras (quarvel needs one).
    s.write(p.binary, p.other);
    // Builds from the info file that the decode left in the folder, not from the expected text, so
    // the tool's own output is what gets read back.
    RunResult built = runInProcess(p.tool, {"--no-backup", s.path(p.info)});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_BYTES_EQ(s.read(p.binary), p.bytes);
  }
}

// The bytes are a std::string because the counts contain zero bytes, at which a C string would
// end.
struct BadFile {
  const char* name;
  std::string bytes;
  std::string message;
};

class BadScrTest : public testing::TestWithParam<BadFile> {};

TEST_P(BadScrTest, IsRefusedWithTheReason) {
  frame::Warnings warnings;
  try {
    ostrel::decodeScr(GetParam().bytes, "t.scr", warnings);
    // Reached only when the decode returns. An exception of another type is not caught here and
    // fails the test through googletest.
    ADD_FAILURE() << "no error";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, "t.scr");
    EXPECT_EQ(f.where().message, GetParam().message);
  }
}

// The expected size is the header plus 16 bytes for each entry: one view with 1 entry makes 8 + 16
// = 24, two views with 1 and 1 make 12 + 32 = 44. In "huge_counts" both counts are 4294967295,
// whose sum of 8589934590 and size of 137438953452 need 64-bit arithmetic; in 32 bits they would
// wrap. The view count is printed signed, hence -1. In "info_text" the letters NUMB, read as a
// little-endian number, give 1112364366.
INSTANTIATE_TEST_SUITE_P(
    Scr, BadScrTest,
    testing::Values(
        BadFile{"empty", "", "is empty; an SCR file starts with 8 bytes of counts"},
        BadFile{"seven_bytes", le32({1}) + "abc",
                "is 7 bytes long; an SCR file starts with 8 bytes of counts"},
        BadFile{"entry_missing", le32({1, 1}),
                "is not an SCR file, or is damaged: its counts (view count 1, 1 entry) make a file "
                "of 24 bytes, but it is 8 bytes long"},
        BadFile{"byte_too_many", le32({1, 0}) + "x",
                "is not an SCR file, or is damaged: its counts (view count 1, 0 entries) make a "
                "file of 8 bytes, but it is 9 bytes long"},
        BadFile{"two_views_short_header", le32({2, 0}) + "xy",
                "is 10 bytes long; with two views an SCR file starts with 12 bytes of counts"},
        BadFile{"two_views", le32({2, 1, 1, 0, 0, 0, 0}),
                "is not an SCR file, or is damaged: its counts (view count 2, 2 entries) make a "
                "file of 44 bytes, but it is 28 bytes long"},
        BadFile{"huge_counts", le32({-1, -1, -1}),
                "is not an SCR file, or is damaged: its counts (view count -1, 8589934590 "
                "entries) make a file of 137438953452 bytes, but it is 12 bytes long"},
        BadFile{"info_text", "NUMBER OF CAMERA VIEWS: 2\r\n",
                "is not an SCR file, or is damaged: its counts (view count 1112364366, "
                "2422436491 entries) make a file of 38758983868 bytes, but it is 27 bytes long; "
                "it looks like text: to build an SCR file from an info file, run ostrel on it "
                "without --decode"}),
    ByName());

TEST(DecodeTest, RefusesCamFilesWithoutTheirBlock) {
  frame::Warnings warnings;
  // Three bytes do not hold even the 4-byte count. The next file counts one camera, which needs 40
  // bytes, and has 16.
  EXPECT_THROW(quarvel::decodeCam("abc", "t.cam", warnings), frame::Failure);
  EXPECT_THROW(quarvel::decodeCam(le32({1, 1, 2, 3}), "t.cam", warnings), frame::Failure);
}

// Too many entries or cameras is a warning and not an error: the decode still returns its text.
TEST(DecodeTest, WarnsAboutFilesTheProgramsCannotBuild) {
  frame::Warnings warnings;
  std::vector<long long> scr{1, 51};
  // resize keeps the two header values and fills the rest with 7, which gives exactly the 51
  // entries the header counts. A wrong length would be refused before the limit mattered.
  scr.resize(2 + 51 * 4, 7);
  ostrel::decodeScr(le32(scr), "t.scr", warnings);
  std::vector<long long> cam{101};
  cam.resize(1 + 101 * 9, 7);
  quarvel::decodeCam(le32(cam), "t.cam", warnings);
  // Fatal on purpose, as the lines below index the list. Both decodes share it, so the SCR warning
  // comes first.
  ASSERT_EQ(warnings.list().size(), 2u);
  EXPECT_EQ(warnings.list()[0].message,
            "holds 51 view entries; ostrel builds at most 50, so this text cannot be built again");
  EXPECT_EQ(warnings.list()[1].message,
            "holds 101 cameras; quarvel rewrites at most 100, so this text cannot be built again");
}

struct TextCase {
  const char* name;
  std::string bytes;
  bool text;
};

class LooksLikeTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(LooksLikeTextTest, TellsTheStartOfAnInfoFileFromBinaryNumbers) {
  EXPECT_EQ(frame::looksLikeText(GetParam().bytes), GetParam().text);
}

// The cases pin the boundary: two high bytes out of four still pass as text, two out of three do
// not. Tab, form feed, CR, LF and 0x1A are accepted, while a single 0x01 is enough to refuse, and
// so is having no bytes at all.
INSTANTIATE_TEST_SUITE_P(Starts, LooksLikeTextTest,
                         testing::Values(TextCase{"info_line", "NUMBER OF CAMERAS: 2\r\n", true},
                                         TextCase{"dos_control_bytes", "\t\f a\r\n\x1A", true},
                                         TextCase{"half_ascii", "ab\xE9\xE9", true},
                                         TextCase{"empty", "", false},
                                         TextCase{"count_with_nul", le32({2}), false},
                                         TextCase{"other_control_byte", "ab\x01.", false},
                                         TextCase{"mostly_high_bytes", "a\xE9\xE9", false}),
                         ByName());

class DecodeFileTest : public testing::Test {
 protected:
  // The hooks below capture locals of their test by reference. Clearing the hook here covers the
  // ways out of a test that skip its own clearing, such as an unexpected exception.
  void TearDown() override { frame::setFaultHook(nullptr); }
};

// A file whose length changes while it is decoded, at each step of the read:
// after its size was taken, after its front was read, and after the rest the
// decode needs was read. Both files end in 16 bytes that a cut removes: the
// last SCR entry, and the tail of the CAM file, which the decode does not
// read but whose loss still means that something writes the file. A file cut
// to 3 bytes is shorter than either front.
TEST_F(DecodeFileTest, AFileWhoseLengthChangesWhileItIsDecodedIsAnError) {
  struct Decoder {
    const char* name;
    std::string (*decode)(const std::string&, frame::Warnings&);
    std::string bytes;
  };
  struct Moment {
    const char* name;
    frame::FileOperation operation;
    int nth;
  };
  struct Change {
    const char* name;
    std::string bytes;  // what the file holds after it
  };
  // The SCR file is 40 bytes and drops to 24, one entry short of its count. The CAM file is 56
  // bytes and drops to 40, which is still a complete count and camera, so only a check of the
  // length can notice that cut.
  const Decoder decoders[] = {
      {"t.scr", ostrel::decodeScrFile, le32({1, 2, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"t.cam", quarvel::decodeCamFile,
       le32({1, 1, 2, 3, 4, 5, 6, 7, 8, 9}) + std::string(16, '\x1A')}};
  const Moment moments[] = {{"after the size", frame::FileOperation::kSize, 1},
                            {"after the front", frame::FileOperation::kRead, 1},
                            {"after the rest", frame::FileOperation::kRead, 2}};
  for (const Decoder& d : decoders) {
    const Change changes[] = {{"grows", d.bytes + std::string(100, 'x')},
                              {"loses 16 bytes", d.bytes.substr(0, d.bytes.size() - 16)},
                              {"is cut to 3 bytes", d.bytes.substr(0, 3)}};
    for (const Moment& m : moments) {
      for (const Change& c : changes) {
        SCOPED_TRACE(std::string(d.name) + " " + c.name + " " + m.name);
        Scratch s;
        s.write(d.name, d.bytes);
        const std::string path = s.path(d.name);
        int seen = 0;
        // Only the chosen operation on this one path is counted, and the count equals nth just
        // once, so the file is changed a single time however many steps follow.
        frame::setFaultHook([&](frame::FileOperation op, const std::string& p) {
          if (op == m.operation && p == path && ++seen == m.nth) s.write(d.name, c.bytes);
          return 0;
        });
        frame::Warnings warnings;
        try {
          std::string text = d.decode(path, warnings);
          ADD_FAILURE() << "no error, and this text:\n" << text;
        } catch (const frame::Failure& f) {
          EXPECT_EQ(f.where().file, path);
          EXPECT_EQ(f.where().message,
                    "changed while it was read; try again when nothing writes it");
        }
        // Cleared within the iteration, because the hook refers to the folder, path and counter
        // that end with it.
        frame::setFaultHook(nullptr);
        EXPECT_GE(seen, m.nth);  // the change did happen
      }
    }
  }
}

}  // namespace

// Files larger than what the decode reads at a time (files the programs do
// not build, but decode): read from disk a window at a time, they give the
// text they give in memory, and one cut while its later windows are read
// is an error all the same.
TEST_F(DecodeFileTest, AFileOfManyWindowsDecodesAsInMemory) {
  struct Large {
    const char* name;
    std::string (*fromDisk)(const std::string&, frame::Warnings&);
    std::string (*inMemory)(std::string_view, const std::string&, frame::Warnings&);
    std::string bytes;
  };
  // 20000 entries make 320008 bytes and 9000 cameras with the tail 324008. Neighbouring values all
  // differ, so a window skipped, repeated or joined at the wrong byte shows up in the text.
  std::vector<long long> scr = {1, 20000}, cam = {9000};
  for (long long i = 0; i < 20000 * 4; ++i) scr.push_back(i * 7 - 3);
  for (long long i = 0; i < 9000 * 9; ++i) cam.push_back(i * 11 - 5);
  const Large files[] = {{"t.scr", ostrel::decodeScrFile, ostrel::decodeScr, le32(scr)},
                         {"t.cam", quarvel::decodeCamFile, quarvel::decodeCam, le32(cam) + "tail"}};
  for (const Large& f : files) {
    SCOPED_TRACE(f.name);
    // Keeps the test meaningful if the window size changes: the file must span several windows,
    // and the cut below must really shorten it.
    ASSERT_GT(f.bytes.size(), 4 * frame::ByteWindow::kWindow);
    Scratch s;
    s.write(f.name, f.bytes);
    frame::Warnings fromDisk, inMemory;
    // One decode gets a full path and the other the bare name, so equal texts also mean that the
    // folder does not appear in the text.
    EXPECT_BYTES_EQ(f.fromDisk(s.path(f.name), fromDisk), f.inMemory(f.bytes, f.name, inMemory));
    EXPECT_EQ(fromDisk.size(), inMemory.size());

    // Cut to a window and a half once the text is under way.
    int reads = 0;
    // The cut waits for the third read of this file, so the decoder has already taken in data when
    // the file shrinks beneath it.
    frame::setFaultHook([&](frame::FileOperation op, const std::string& p) {
      if (op == frame::FileOperation::kRead && p == s.path(f.name) && ++reads == 3) {
        s.write(f.name, f.bytes.substr(0, frame::ByteWindow::kWindow * 3 / 2));
      }
      return 0;
    });
    frame::Warnings warnings;
    try {
      f.fromDisk(s.path(f.name), warnings);
      ADD_FAILURE() << "no error";
    } catch (const frame::Failure& e) {
      EXPECT_EQ(e.where().message, "changed while it was read; try again when nothing writes it");
    }
    frame::setFaultHook(nullptr);
  }
}

// An info file that appears while a decode runs, after the plan found none:
// the decode made its text for a new file, and refuses rather than replace
// the one that is there now, whenever it appeared.
TEST_F(DecodeFileTest, AnInfoFileThatAppearsDuringTheDecodeIsNotReplaced) {
  struct BinaryFile {
    const char* name;
    const frame::Tool& (*tool)();
    std::string binary, info, bytes;
  };
  const BinaryFile files[] = {{"ostrel", ostrel::tool, "t.scr", "t.sc_", kOneEntryScr},
                              {"quarvel", quarvel::tool, "t.cam", "t.ca_",
                               le32({1, 1, 2, 3, 4, 5, 6, 7, 8, 9}) + "the tail"}};
  struct Moment {
    const char* name;
    frame::FileOperation operation;
    bool onTheBinaryFile;  // else on any file
  };
  const Moment moments[] = {
      {"when the binary file is opened", frame::FileOperation::kOpen, true},
      {"when the text file is created", frame::FileOperation::kCreate, false},
      {"just before it is put in place", frame::FileOperation::kReplace, false}};
  const std::string mine = "; my own notes\r\n";
  for (const BinaryFile& p : files) {
    for (const Moment& m : moments) {
      // "dropped" is only a label here: in that mode the path is the sole argument, and the tool
      // decides by itself to decode.
      for (const char* mode : {"dropped", "--decode"}) {
        SCOPED_TRACE(std::string(p.name) + " " + mode + ", " + m.name);
        Scratch s;
        s.write(p.binary, p.bytes);
        bool made = false;
        frame::setFaultHook([&](frame::FileOperation op, const std::string& path) {
          // The flag limits this to the first matching step. Without it, later steps would write
          // the notes again and could hide that the tool had replaced them.
          if (!made && op == m.operation && (!m.onTheBinaryFile || path == s.path(p.binary))) {
            s.write(p.info, mine);
            made = true;
          }
          return 0;
        });
        std::vector<std::string> args{s.path(p.binary)};
        if (std::string(mode) == "--decode") args.insert(args.begin(), mode);
        RunResult r = runInProcess(p.tool(), args);
        // Cleared before the checks, since the ASSERT_ that follows can leave the test while the
        // hook still refers to locals.
        frame::setFaultHook(nullptr);
        // Without this, a step that never happened would leave the refusal untested.
        ASSERT_TRUE(made);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(": error: exists already"), std::string::npos) << r.err;
        EXPECT_EQ(s.read(p.info), mine);
        // The folder holds just these two files, so the refused decode left no temporary file
        // behind.
        EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
      }
    }
  }
}
