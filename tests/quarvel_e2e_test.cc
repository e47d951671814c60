// Runs the built quarvel in a scratch folder and checks the CAM file it
// rewrites, its exit status and its console output.
#include <gtest/gtest.h>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

// Initialised at start-up from kQuarvel, an inline variable whose definition in the included
// header stands before this one, so it is built first.
const std::string kBanner = kQuarvel.banner();

// The tests take the banner from the program's profile; this is the text
// that a user sees.
TEST(QuarvelTest, TheBannerIsTheProgramsOwn) {
  EXPECT_EQ(kBanner,
            "Quarvel v1.1 (98-07-01)\nby the Ostrel and Quarvel developers, for track modders\n\n");
}

// An old CAM file: `count` records of 9 fields 900 + place, then `tail`.
std::string oldCam(int count, const std::string& tail) {
  // The count comes first, then nine numbers a record, four bytes each: the file is 4 + 36 * count
  // bytes long, plus the tail.
  std::vector<long long> fields{count};
  // i / 9 is the record's place from zero, so the first record holds nine times 900 and the second
  // nine times 901. An old record left in a rewritten file would show by these values.
  for (int i = 0; i < count * 9; ++i) fields.push_back(900 + i / 9);
  return le32(fields) + tail;
}

// Every byte value, the line-end and end-of-file bytes among them.
std::string binaryTail(std::size_t size) {
  std::string tail(size, '\0');
  // Since 7 is odd, each full run of 256 bytes holds every value once. i / 256 moves the next run
  // on by one (byte 0 is 0x00, byte 256 is 0x01), so a tail displaced by 256 bytes does not
  // compare equal.
  for (std::size_t i = 0; i < size; ++i) tail[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return tail;
}

// Camera 2 stands before camera 1 on purpose: the expected files hold the records as 1, 2, which
// shows that a block is placed by its number and not by its place in the text.
const std::string kTwoCameras = camCount("2") + camBlock(2) + camBlock(1);

// The old file is 4 + 36 + 2 = 42 bytes; a second record of 36 makes it 78. The tail is a bare CR
// LF, so any newline translation would show in the last two bytes. The info file's name is in
// mixed case, while the CAM file and the report use the lower-case stem.
TEST(QuarvelTest, GrowsAFortyTwoByteFileToSeventyEight) {
  Scratch s;
  s.write("Track7.CA_", kTwoCameras);
  s.write("track7.cam", oldCam(1, "\x0D\x0A"));
  ASSERT_EQ(s.read("track7.cam").size(), 42u);
  RunResult r = s.run(kQuarvel.exe, {"Track7.CA_"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + closingReport("track7.cam", "track7"));
  EXPECT_EQ(withoutNotes(r.err), "");
  EXPECT_EQ(s.read("track7.cam"), le32(join({{2}, camFields(1), camFields(2)})) + "\x0D\x0A");
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"Track7.CA_", "track7.cam", "track7.cam.bak",
                                                   "track7.cam.orig"}));
  // The .orig file has to hold the bytes from before the run, not the rewritten ones.
  EXPECT_EQ(s.read("track7.cam.orig"), oldCam(1, "\x0D\x0A"));
}

TEST(QuarvelTest, MissingCamFileIsNotFoundAndCreatesNothing) {
  Scratch s;
  s.makeFolder("Tracks");
  s.write("Tracks/Track7.ca_", kTwoCameras);
  RunResult r = s.run(kQuarvel.exe, {"Tracks/Track7.ca_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "I can't find 'Tracks/track7.cam' file !!!\n");
#ifdef _WIN32
  // The note gives the full folder with the system's own separator, while the line on standard
  // output keeps the slash as it was typed.
  const std::string folder = s.path("Tracks") + "\\";
#else
  const std::string folder = s.path("Tracks") + "/";
#endif
  EXPECT_EQ(r.err, "quarvel: note: looked for it in " + folder +
                       "; quarvel rewrites the track's existing CAM file, keeping what it does "
                       "not understand: put it beside the info file\n");
  EXPECT_EQ(s.entries("Tracks"), (std::vector<std::string>{"Track7.ca_"}));
}

// The cases go through the checks on the old file: fewer than 4 bytes hold no count, and a count
// must fit the file's length. Two cameras need 4 + 2 * 36 = 76 bytes, so 75 is one short. The
// count is read as unsigned, and 4294967295 * 36 + 4 = 154618822624 does not fit in 32 bits, so a
// wrapped product would give another message. The text's count is its first four letters, "NUMB",
// read as a little-endian number.
TEST(QuarvelTest, RefusesBrokenCamFilesAndLeavesThemAlone) {
  struct Case {
    std::string cam;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {"", "quarvel:t.cam: error: is empty; a CAM file starts with a 4-byte camera count\n"},
           {"\x01",
            "quarvel:t.cam: error: is 1 byte long; a CAM file starts with a 4-byte camera count\n"},
           {std::string("\x01\0\0", 3),
            "quarvel:t.cam: error: is 3 bytes long; a CAM file starts with a 4-byte camera "
            "count\n"},
           {oldCam(2, "").substr(0, 75),
            "quarvel:t.cam: error: is not a CAM file, or is damaged: its camera count, 2, needs 76 "
            "bytes, but it is 75 bytes long\n"},
           {std::string("\xFF\xFF\xFF\xFF") + "tail",
            "quarvel:t.cam: error: is not a CAM file, or is damaged: its camera count, 4294967295, "
            "needs 154618822624 bytes, but it is 8 bytes long\n"},
           {"NUMBER OF CAMERAS: 3\r\n",
            "quarvel:t.cam: error: is not a CAM file, or is damaged: its camera count, 1112364366, "
            "needs 40045117180 bytes, but it is 22 bytes long; it looks like text, not like a "
            "CAM file\n"}}) {
    Scratch s;
    s.write("t.ca_", kTwoCameras);
    s.write("t.cam", c.cam);
    RunResult r = s.run(kQuarvel.exe, {"t.ca_"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(withoutNotes(r.err), c.err);
    EXPECT_EQ(s.read("t.cam"), c.cam);
    // No .bak or .orig either: a refused file is not backed up.
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
  }
}

// The first case fails only after two good blocks, and the last in the middle of one, so a run
// that wrote records while still reading would leave a changed file behind. The tail of 70000
// bytes makes a partly copied file visible too.
TEST(QuarvelTest, FailedRunLeavesTheCamFileByteIdentical) {
  struct Case {
    std::string info;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {kTwoCameras + camBlock(101),
            "quarvel:t.ca_:24: error: \"Camera\" opens a block, but 101 is no camera number (1 to "
            "100): write \"camera\" in other lines\n"},
           {camCount("101"),
            "quarvel:t.ca_:1: error: the camera count is 101, but a CAM file holds at most 100 "
            "cameras\n"},
           {camCount("1") + linesTo(camBlock(1), cameraFieldLine(1)),
            "quarvel:t.ca_:5: error: the file ends before field 2 of camera 1\n"}}) {
    Scratch s;
    const std::string old = oldCam(3, binaryTail(70000));
    s.write("t.ca_", c.info);
    s.write("t.cam", old);
    RunResult r = s.run(kQuarvel.exe, {"t.ca_"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(withoutNotes(r.err), c.err);
    EXPECT_BYTES_EQ(s.read("t.cam"), old);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
  }
}

TEST(QuarvelDecodeTest, PrintsTextThatRewritesTheSameFile) {
  Scratch s;
  const std::string cam = oldCam(3, binaryTail(5000));
  s.write("t.cam", cam);
  RunResult decoded = s.run(kQuarvel.exe, {"--decode", "-o", "-", "t.cam"});
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.err, "");
  // rfind() with position 0 matches only at the very start, so this is a "starts with" check.
  EXPECT_EQ(decoded.out.rfind("; CAM info decoded from t.cam.", 0), 0u);  // no banner
  s.write("t.ca_", decoded.rawOut);
  RunResult rewritten = s.run(kQuarvel.exe, {"t.ca_"});
  EXPECT_EQ(rewritten.status, 0) << rewritten.err;
  // The round trip changes nothing, says so, and writes nothing.
  EXPECT_EQ(notesOf(rewritten.err),
            (std::vector<std::string>{"unchanged, so nothing was written",
                                      "its tail of 5000 bytes is kept as it was"}));
  EXPECT_BYTES_EQ(s.read("t.cam"), cam);
  // No backups appear, since an identical result never reaches the writing step.
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
}

// Decoding is laxer than building: 101 cameras are printed with status 0 and a warning, though an
// info file with that count is refused. A file too short for its count (60 bytes of 76) gives no
// partial text on standard output.
TEST(QuarvelDecodeTest, ExplainsWhatItCannotDecode) {
  Scratch s;
  s.write("short.cam", "ab");
  s.write("cut.cam", oldCam(2, "").substr(0, 60));
  s.write("many.cam", oldCam(101, ""));
  RunResult shortFile = s.run(kQuarvel.exe, {"--decode", "-o", "-", "short.cam"});
  EXPECT_EQ(shortFile.status, 1);
  EXPECT_EQ(shortFile.out, "");
  EXPECT_EQ(
      withoutNotes(shortFile.err),
      "quarvel:short.cam: error: is 2 bytes long; a CAM file starts with a 4-byte camera count\n");
  RunResult cut = s.run(kQuarvel.exe, {"--decode", "-o", "-", "cut.cam"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, "");
  RunResult many = s.run(kQuarvel.exe, {"--decode", "-o", "-", "many.cam"});
  EXPECT_EQ(many.status, 0);
  EXPECT_NE(many.rawOut.find("Camera 101\r\n"), std::string::npos);
  EXPECT_EQ(many.err,
            "quarvel:many.cam: warning: holds 101 cameras; quarvel rewrites at most 100, "
            "so this text cannot be built again\n");
}

// The bytes of rewritten CAM files, one run each.
struct Rewrite {
  const char* name;
  std::string info;
  std::string old;
  std::string written;
  // What standard error holds once the notes are taken out; empty when the run has nothing to warn
  // about.
  std::string err;
};

class RewriteTest : public testing::TestWithParam<Rewrite> {};

// Every case must change the file. An identical result would be left unwritten, as the round trip
// above shows, and the two backups expected here would be missing. Warnings do not alter the exit
// status of 0.
TEST_P(RewriteTest, WritesTheNewBlockAndTheOldTail) {
  const Rewrite& c = GetParam();
  Scratch s;
  s.write("t.ca_", c.info);
  s.write("t.cam", c.old);
  RunResult r = s.run(kQuarvel.exe, {"t.ca_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kBanner + closingReport("t.cam", "t"));
  EXPECT_EQ(withoutNotes(r.err), c.err);
  EXPECT_BYTES_EQ(s.read("t.cam"), c.written);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam", "t.cam.bak", "t.cam.orig"}));
}

const std::string kTail1000 = binaryTail(1000);
const std::string kTail300k = binaryTail(300000);  // well above 64 KB
// Serves both as the old file and as the source of the expected tail, so the example's tail is not
// spelled out here.
const std::string kExampleCam = Scratch::readSource("examples/track7.cam");

// The tail starts where the old count says the records end, and moves to where the new ones do:
// from five cameras to two it goes from byte 184 to byte 76. In the raw bytes case, 3338 is
// 0x0D0A, and it and the numbers around it are made of CR, LF and 0x1A, which a stream in text
// mode could alter. With no count line both old records go, leaving the 4-byte zero and the 4-byte
// tail. The example's numbers are written out, not computed from its info text: a count and three
// records of nine, each starting with its camera number.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, RewriteTest,
    testing::Values(
        // 108 bytes shorter, the tail right behind the second record.
        Rewrite{"five_cameras_become_two", kTwoCameras, oldCam(5, kTail1000),
                le32(join({{2}, camFields(1), camFields(2)})) + kTail1000, ""},
        Rewrite{"raw_bytes_without_newline_translation",
                camCount("1") + camBlock("1", {10, 3338, 26, 13, 0x0A0D0A0D, -1, 0, 0, 10}),
                oldCam(1, "\n\r\n\x1A\r\r\n\n"),
                le32({1, 10, 3338, 26, 13, 0x0A0D0A0D, -1, 0, 0, 10}) + "\n\r\n\x1A\r\r\n\n", ""},
        Rewrite{"an_old_block_filling_the_whole_file_leaves_no_tail", camCount("1") + camBlock(1),
                oldCam(2, ""), le32(join({{1}, camFields(1)})), ""},
        // The same count: the same length, the tail in its place.
        Rewrite{"a_large_tail_byte_for_byte", kTwoCameras, oldCam(2, kTail300k),
                le32(join({{2}, camFields(1), camFields(2)})) + kTail300k, ""},
        Rewrite{"cameras_without_a_block_are_zeros", camCount("3") + camBlock(3) + camBlock(1),
                oldCam(3, "TAIL"),
                le32(join({{3}, camFields(1), camFields(0), camFields(3)})) + "TAIL",
                "quarvel:t.ca_:1: warning: line 1 says 3 cameras, but camera 2 has no block: it is "
                "written as zeros; add its block\n"},
        Rewrite{"no_count_line_writes_count_zero_and_the_tail", "; nothing to see\r\n",
                oldCam(2, "TAIL"), le32({0}) + "TAIL",
                "quarvel:t.ca_: warning: no line holds \"NUMBER OF CAMERAS\" in capitals, so no "
                "camera is written\n"},
        Rewrite{"the_example_track_keeps_its_length", Scratch::readSource("examples/track7.ca_"),
                kExampleCam,
                le32({3,    1,   0,  250, -40, 1200, 0, 90,   5,   0,    2,   1,  980, 35,
                      2600, 180, 60, 5,   1,   3,    0, 1750, -10, 4100, 270, 75, 8,   0}) +
                    camTail(kExampleCam, 3),
                ""}),
    ByName());

}  // namespace
