// The reading side of a run, end to end: info files that are text of the
// wrong kind (old Mac line ends, UTF-16 of any letters), names that the
// system cannot take, a check given a binary file, and names with bytes that
// must not reach the console raw. Each is refused with a message that says
// why, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// `p` with the files of the example track, track7.
Program inTrack7(Program p) {
  p.info = p.infoOf("track7");
  p.binary = p.binaryOf("track7");
  return p;
}

const Program kExamples[] = {inTrack7(kOstrel), inTrack7(kQuarvel)};

class ReadingTest : public testing::TestWithParam<Program> {};

// The example track's binary file: the CAM file as shipped, the SCR file as
// ostrel builds it (the repository holds its text alone).
std::string exampleBinary(const Program& p) {
  if (std::string(p.name) == "ostrel") {
    return le32({2, 2, 1, 120, 0, 4500, 16, 360, 2, 9800, 20, 75, 1, 2300, -12});
  }
  return Scratch::readSource(std::string("examples/") + p.binary);
}

// The example track: its info file and its binary file.
void layExample(const Scratch& s, const Program& p, const std::string& info) {
  s.write(p.info, info);
  s.write(p.binary, exampleBinary(p));
}

std::string exampleInfo(const Program& p) {
  return Scratch::readSource(std::string("examples/") + p.info);
}

std::string nothingWritten(const Program& p) {
  return std::string(p.name) + ": note: nothing was written; the files are as they were\n";
}

// Text that cannot be read as it was meant, as editors save it: refused,
// with the reason and the fix, and nothing written.
struct Unreadable {
  const char* what;
  std::string (*bytes)(const std::string& info);
  const char* message;
};

// The example's info file, its lines ending in CR alone.
std::string oldMacLineEnds(const std::string& info) {
  std::string mac = info;
  mac.erase(std::remove(mac.begin(), mac.end(), '\n'), mac.end());
  return mac;
}

// UTF-16 as Notepad saves "Unicode" text, without its byte-order mark: a
// comment in Cyrillic on top of the example, whose first NUL byte (of the
// CR LF) stands behind the first 64 bytes.
std::string utf16BeyondLatin1(const std::string& info) {
  std::u16string text = u"; ";
  for (int i = 0; i < 10; ++i) text += u"\u041a\u0430\u043c\u0435\u0440\u044b ";  // "Камеры "
  text += u"\r\n";
  for (char c : info) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_P(ReadingTest, TextThatCannotBeReadIsRefusedAndChangesNothing) {
  const Program& p = GetParam();
  for (const Unreadable& c : {
           Unreadable{"old Mac line ends", oldMacLineEnds,
                      "has old Mac line ends (CR alone, no line feeds), so it reads as one line: "
                      "save it with Windows (CR LF) line ends"},
           Unreadable{"UTF-16 of letters beyond Latin-1", utf16BeyondLatin1,
                      "is UTF-16 text (Notepad calls it \"Unicode\"), which cannot be read "
                      "here: save it as ANSI or UTF-8 text and try again"},
       }) {
    SCOPED_TRACE(c.what);
    Scratch s;
    layExample(s, p, c.bytes(exampleInfo(p)));
    const std::string binary = s.read(p.binary);
    RunResult r = s.run(p.exe, {p.info});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(p.name) + ":" + p.info + ": error: " + c.message + "\n" +
                         nothingWritten(p));
    EXPECT_EQ(r.out.find("generated"), std::string::npos);
    EXPECT_BYTES_EQ(s.read(p.binary), binary);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
  }
}

// A check reads an info file and writes nothing: given the binary file, it
// does not decode it (which would write track7.sc_ beside it).
TEST_P(ReadingTest, ACheckOfTheBinaryFileWritesNothing) {
  const Program& p = GetParam();
  Scratch s;
  const std::string binary = exampleBinary(p);
  s.write(p.binary, binary);
  RunResult r = s.run(p.exe, {"--check", p.binary});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(p.name) + ":" + p.binary +
                       ": error: the info file name must end in " + p.infoExtension() + "\n");
  EXPECT_EQ(s.entries(), std::vector<std::string>{p.binary});
  EXPECT_BYTES_EQ(s.read(p.binary), binary);
}

// A name of 300 characters is more than a file system takes: the run says
// so, rather than that it cannot find the file.
TEST_P(ReadingTest, ANameTooLongForTheSystemIsNotANameNotFound) {
  const Program& p = GetParam();
  Scratch s;
  layExample(s, p, exampleInfo(p));
  const std::string stem(296, 'n');  // with an extension, 300 characters
  const std::string info = p.infoOf(stem);
  const std::string binary = p.binaryOf(stem);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{info},
                                             {"--check", info},
                                             {binary},
                                             {"--decode", p.binary, "-o", info},
                                             {stem + "dirs/" + p.info}}) {
    RunResult r = s.run(p.exe, args);
    SCOPED_TRACE(args.back().substr(290));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("I can't find"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(": error: a name in this path is too long for the system (300 "
                         "characters; most file systems take 255 at most)\n"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadingTest, testing::ValuesIn(kExamples), ByName());

#ifndef _WIN32
// Byte 0x7F (DEL) in a name is shown as \x7F in every line that names the
// file: the closing report, the line of a check, the not-found line, an
// error's file and a message that quotes a name.
TEST(NamesTest, ADelByteInANameIsShownEscapedEverywhere) {
  const std::string stem =
      "a\x7F"
      "b";
  Scratch s;
  s.write(stem + ".sc_", kOneEntry);
  s.write(stem + "2.sc_", "no header\r\n");
  ASSERT_TRUE(s.symlink(stem + "/gone.scr", "l.scr"));
  s.write("l.sc_", kOneEntry);
  // The closing report, the line of a check, a warning at the file's line,
  // the not-found line, the line of a compare, and a link's target quoted in a
  // message.
  const std::vector<std::vector<std::string>> runs = {
      {stem + ".sc_"},     {"--check", stem + ".sc_"},
      {stem + "2.sc_"},    {stem + "x.sc_"},
      {stem + ".scr"},     {"l.sc_"},
      {"--check", "l.sc_"}};
  for (const std::vector<std::string>& args : runs) {
    RunResult r = s.run(kOstrel.exe, args);
    SCOPED_TRACE(r.out + r.err);
    EXPECT_EQ(r.out.find('\x7F'), std::string::npos);
    EXPECT_EQ(r.err.find('\x7F'), std::string::npos);
    EXPECT_NE((r.out + r.err).find("a\\x7Fb"), std::string::npos);
  }
}
#endif

}  // namespace
