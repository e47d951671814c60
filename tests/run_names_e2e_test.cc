// The names of one run, however they come (on the command line, typed at
// the prompt, the files of a folder): -o takes one of them; a decode to
// standard output keeps stdout for the text alone; names that DOS takes for
// one file are one file; and an info file and its binary file are paired by
// the file they name, not by how the name is spelled.
#include <gtest/gtest.h>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

const std::string kBanner = kOstrel.banner();
const std::string kPrompt = "input SCR info filename: ";
const std::string kOneName =
    "ostrel: error: -o names the one file that a decode writes: give one name with it\n";

// Builds kOneEntryScr; another text that builds another file.
const std::string kOther = scrHeader("1", {"1"}) + scrEntry(5, 6, 7, 8);
const std::string kOtherScr = le32({1, 1, 5, 6, 7, 8});

// Whether the file system tells names apart by letter case alone.
bool caseSensitive(const Scratch& s) {
  s.write("case", "");
  bool sensitive = !s.exists("CASE");
  s.write("CASE", "");  // the same file where it is not
  return sensitive;
}

struct OneNameCase {
  const char* name;
  std::vector<std::string> args;
  std::string typed;  // at the prompt
  std::string shown;  // what the run shows before the refusal (on stderr with -o -)
};

class OutputTakesOneName : public testing::TestWithParam<OneNameCase> {};

// Each decode would replace the file of -o in turn: only the last text
// would be left in it, the others in its backups.
TEST_P(OutputTakesOneName, HoweverTheNamesCome) {
  const OneNameCase& c = GetParam();
  Scratch s;
  s.makeFolder("d");
  s.write("a.scr", kOneEntryScr);
  s.write("b.scr", kOtherScr);
  s.write("d/a.sc_", kOneEntry);
  s.write("d/b.sc_", kOther);
  s.write("out.sc_", "my own text\r\n");
  std::vector<std::string> before = s.entries();
  RunResult r = s.run(kOstrel.exe, c.args, c.typed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(c.args[1] == "-" ? r.err : r.out + r.err, c.shown + kOneName);
  EXPECT_EQ(s.entries(), before);
  EXPECT_EQ(s.entries("d"), (std::vector<std::string>{"a.sc_", "b.sc_"}));
  EXPECT_EQ(s.read("out.sc_"), "my own text\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputTakesOneName,
    testing::Values(
        OneNameCase{"on_the_command_line", {"-o", "out.sc_", "a.scr", "b.scr"}, "", ""},
        OneNameCase{"typed", {"-o", "out.sc_"}, "\"a.scr\" \"b.scr\"\n", kBanner + kPrompt},
        OneNameCase{"typed_to_stdout", {"-o", "-"}, "\"a.scr\" \"b.scr\"\n", kBanner + kPrompt},
        OneNameCase{"a_folder_of_two", {"-o", "out.sc_", "d"}, "", kBanner},
        OneNameCase{"a_folder_of_two_typed", {"-o", "out.sc_"}, "d\n", kBanner + kPrompt}),
    ByName());

// Asked for the name, a decode to stdout shows the banner and the prompt on
// stderr: what stdout carries is the text, byte for byte as with the name
// on the command line.
TEST(DecodeToStdout, AtThePromptStdoutCarriesTheTextAlone) {
  Scratch s;
  s.write("track7.scr", kOneEntryScr);
  RunResult named = s.run(kOstrel.exe, {"-o", "-", "track7.scr"});
  ASSERT_EQ(named.status, 0) << named.err;
  ASSERT_EQ(named.rawOut.rfind("; SCR info decoded from track7.scr.\r\n", 0), 0u);
  RunResult typed = s.run(kOstrel.exe, {"-o", "-"}, "track7.scr\n");
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_BYTES_EQ(typed.rawOut, named.rawOut) << typed.rawOut;
  EXPECT_EQ(typed.err, kBanner + kPrompt);
  // Nothing but the text, also when there is none to give.
  for (const std::string& line : {std::string("none.scr\n"), std::string("\n")}) {
    RunResult missing = s.run(kOstrel.exe, {"-o", "-"}, line);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.rawOut, "");
    EXPECT_EQ(missing.err.rfind(kBanner + kPrompt + "I can't find '" +
                                    line.substr(0, line.size() - 1) + "' file !!!\n",
                                0),
              0u)
        << missing.err;
  }
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"track7.scr"}));
}

// DOS has one file where Linux may have T.SC_ and t.sc_ side by side: both
// build t.scr. Built twice, the one build would be lost and t.scr.bak would
// hold the other, not the file as it was before the run.
TEST(LetterCaseTwins, AreOneFileInARun) {
  Scratch probe;
  if (!caseSensitive(probe)) GTEST_SKIP() << "the file system does not tell letter case apart";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string typed;
  };
  for (const Case& c : std::vector<Case>{{"a folder", {"d"}, ""},
                                         {"both named", {"d/T.SC_", "d/t.sc_"}, ""},
                                         {"both typed", {}, "\"d/T.SC_\" \"d/t.sc_\"\n"},
                                         {"by other folders", {"d/T.SC_", "./d/../d/t.sc_"}, ""}}) {
    SCOPED_TRACE(c.name);
    Scratch s;
    s.makeFolder("d");
    s.write("d/T.SC_", kOneEntry);
    s.write("d/t.sc_", kOther);
    s.write("d/t.scr", "the file before the run");
    RunResult r = s.run(kOstrel.exe, c.args, c.typed);
    EXPECT_EQ(r.status, 1);
    // The first in name order is built; the other is refused, named.
    EXPECT_EQ(s.read("d/t.scr"), kOneEntryScr);
    EXPECT_EQ(s.read("d/t.scr.bak"), "the file before the run");
    std::string second = c.args.empty() ? "d/t.sc_" : c.args.size() == 1 ? "d/t.sc_" : c.args[1];
    EXPECT_NE(r.err.find("ostrel:" + second +
                         ": error: differs from 'd/T.SC_' in letter case "
                         "alone, which DOS takes for one file"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("\n2 files: 1 written, 1 failed\n"), std::string::npos) << r.out;
  }
}

// Two info files of one track by other names (t.sc_ and t.sc_old): the
// second would replace what the first built.
TEST(LetterCaseTwins, AFileIsWrittenOnceInARun) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.sc_old", kOther);
  s.write("t.scr", "the file before the run");
  RunResult r = s.run(kOstrel.exe, {"t.sc_", "t.sc_old"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
  EXPECT_EQ(s.read("t.scr.bak"), "the file before the run");
  EXPECT_NE(r.err.find("ostrel:t.scr: error: was written in this run already, from 't.sc_', and "
                       "is not replaced again\n"),
            std::string::npos)
      << r.err;
}

// A track's info file and binary file named together are paired by the
// folder they are in, not by how it is spelled: the info file is built,
// the binary file neither compared nor decoded.
TEST(PairsByFile, NotBySpelling) {
  Scratch probe;
  bool sensitive = caseSensitive(probe);
  struct Case {
    std::string binary, info;
    bool needsCase;  // "D/" is found as "d/" only by the look-up in any letter case
  };
  for (const Case& c : std::vector<Case>{{"d/t.scr", "./d/t.sc_", false},
                                         {"./d/t.scr", "d/t.sc_", false},
                                         {"d/t.scr", "d/../d/t.sc_", false},
                                         {"d//t.scr", "d/t.sc_", false},
                                         {"D/T.SCR", "d/t.sc_", true},
                                         {"d/T.scr", "D/t.SC_", true}}) {
    if (c.needsCase && !sensitive) continue;
    for (bool binaryFirst : {true, false}) {
      SCOPED_TRACE(c.binary + " " + c.info + (binaryFirst ? "" : ", info first"));
      Scratch s;
      s.makeFolder("d");
      s.write("d/t.sc_", kOneEntry);
      s.write("d/t.scr", kOtherScr);
      RunResult r = s.run(kOstrel.exe, binaryFirst ? std::vector<std::string>{c.binary, c.info}
                                                   : std::vector<std::string>{c.info, c.binary});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(s.read("d/t.scr"), kOneEntryScr);
      EXPECT_EQ(s.read("d/t.sc_"), kOneEntry);
      EXPECT_NE(
          r.err.find("ostrel:" + c.binary + ": note: not decoded or compared: its info file '" +
                     c.info + "' is built in this run instead\n"),
          std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("Nothing was written"), std::string::npos) << r.out;
      EXPECT_EQ(s.entries("d"),
                (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak", "t.scr.orig"}));
    }
  }
}

// A binary file dropped beside its info file is compared, not decoded: the
// summary of several files counts the compares, and a compare that finds
// the file unchanged says so once, in its own words on stdout.
TEST(Compares, AreCountedAndToldOnce) {
  Scratch s;
  s.write("a.sc_", kOneEntry);
  s.write("a.scr", kOneEntryScr);  // what a.sc_ builds
  s.write("b.sc_", kOther);
  s.write("c.sc_", kOneEntry);
  s.write("c.scr", kOtherScr);  // not what c.sc_ builds
  RunResult r = s.run(kOstrel.exe, {"a.scr", "b.sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a.sc_ builds a.scr unchanged\nNothing was written."), std::string::npos)
      << r.out;
  EXPECT_EQ(notesOf(r.err), std::vector<std::string>{}) << r.err;
  EXPECT_NE(r.out.find("\n2 files: 1 written, 1 compared (1 the same), 0 failed\n"),
            std::string::npos)
      << r.out;
  RunResult both = s.run(kOstrel.exe, {"a.scr", "c.scr"});
  EXPECT_EQ(both.status, 1);  // one builds something else
  EXPECT_NE(both.out.find("\n2 files: 0 written, 2 compared (1 the same), 0 failed\n"),
            std::string::npos)
      << both.out;
  EXPECT_EQ(s.read("c.scr"), kOtherScr);
  // Every compare differs: the summary counts them all the same.
  s.write("d.sc_", kOther);
  s.write("d.scr", kOneEntryScr);
  RunResult differ = s.run(kOstrel.exe, {"c.scr", "d.scr"});
  EXPECT_EQ(differ.status, 1);
  EXPECT_NE(differ.out.find("\n2 files: 0 written, 2 compared (0 the same), 0 failed\n"),
            std::string::npos)
      << differ.out;
}

// A name beyond ASCII is lower-cased as a whole: the file it writes is in
// lower case in every letter, and one of the track's name in another case
// is the file it replaces.
TEST(LetterCaseTwins, AreFoundBeyondAscii) {
  const std::string upper = "\xC5\x81\xC3\x93\x44\xC5\xB9";  // ŁÓDŹ
  const std::string lower = "\xC5\x82\xC3\xB3\x64\xC5\xBA";  // łódź
  Scratch s;
  s.write(upper + ".sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {upper + ".sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read(lower + ".scr"), kOneEntryScr);
  EXPECT_NE(r.out.find("The '" + lower + ".scr' file for '" + lower + "' track was generated !"),
            std::string::npos)
      << r.out;
  Scratch game;
  game.write(upper + ".sc_", kOther);
  game.write(upper + ".SCR", kOneEntryScr);  // the game's own file
  RunResult built = game.run(kOstrel.exe, {upper + ".sc_"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(game.read(upper + ".SCR"), kOtherScr);
  if (caseSensitive(game)) {
    EXPECT_FALSE(game.exists(lower + ".scr"));
  }
}

// --decode takes files: a folder is refused as one, not opened up into the
// info files in it, which are no files to decode.
TEST(DecodeOfAFolder, IsRefusedAsAFolder) {
  Scratch s;
  s.makeFolder("d");
  s.write("d/t.sc_", kOneEntry);
  s.write("d/t.scr", kOneEntryScr);
  RunResult r = s.run(kOstrel.exe, {"--decode", "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ostrel:d: error: is a folder: --decode takes a file, not the files in a folder\n"
            "ostrel: note: nothing was written; the files are as they were\n");
  EXPECT_EQ(s.entries("d"), (std::vector<std::string>{"t.sc_", "t.scr"}));
}

}  // namespace
