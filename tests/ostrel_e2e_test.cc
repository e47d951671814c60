// Runs the built ostrel in a scratch folder and checks the bytes it writes,
// its exit status and its console output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

// Most tests follow one path: lay out files in a Scratch, start the program there, then compare
// status, both output streams and what the folder holds. Single behaviours have their own test
// bodies, while refusals and successful builds are tables whose rows, OstrelRefusal and Build,
// each feed one shared body. Expected SCR files are written as lists of numbers: the view count,
// one entry count for each view, then four values for each entry. A refused run must leave the
// tree that treeOf saw before it, whereas a build may succeed with status 0 and still warn on
// stderr.
const std::string kBanner = kOstrel.banner();

// The tests take the banner from the program's profile; this is the text
// that a user sees.
TEST(OstrelTest, TheBannerIsTheProgramsOwn) {
  EXPECT_EQ(kBanner,
            "Ostrel v1.2 (98-07-02)\nby the Ostrel and Quarvel developers, for track modders\n\n");
}

TEST(OstrelTest, WritesTheTwentyFourByteFile) {
  Scratch s;
  s.write("Track7.SC_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {"Track7.SC_"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            kBanner + closingReport("track7.scr", "track7"));  // no escape codes when redirected
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.read("track7.scr"), kOneEntryScr);
  // The whole listing is compared, so a leftover temporary or a renamed input fails the test as
  // surely as a missing output. The input keeps its capitals; only the output name is lower-cased.
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"Track7.SC_", "track7.scr"}));
}

TEST(OstrelTest, TakesNamesWithLettersBeyondAscii) {
  Scratch s;
  s.makeFolder("Pistes \xC3\xA9t\xC3\xA9");
  // The names are spelled as UTF-8 bytes. A hex escape takes in every hex digit that follows it,
  // which works here because the T, the slash and the dot after the escapes are not hex digits; a
  // letter from A to F there would need a split literal.
  s.write("Pistes \xC3\xA9t\xC3\xA9/\xC3\x89T\xC3\x89.SC_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {"Pistes \xC3\xA9t\xC3\xA9/\xC3\x89T\xC3\x89.SC_"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Every letter is lower-cased, beyond ASCII too: the track is "\xC3\xA9t\xC3\xA9",
  // not half of it.
  EXPECT_EQ(r.out, kBanner + closingReport("Pistes \xC3\xA9t\xC3\xA9/\xC3\xA9t\xC3\xA9.scr",
                                           "\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(s.read("Pistes \xC3\xA9t\xC3\xA9/\xC3\xA9t\xC3\xA9.scr"), kOneEntryScr);
}

TEST(OstrelTest, AsksForTheNameWithoutAnArgument) {
  Scratch s;
  s.write("track7.sc_", kOneEntry);
  // The typed line ends in CR LF, and the CR must not become part of the name, or the file would
  // not be found. The prompt and the report share a line in the expected output because the typed
  // newline is input and is not echoed to redirected output.
  RunResult r = s.run(kOstrel.exe, {}, "track7.sc_\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "input SCR info filename: " + closingReport("track7.scr", "track7"));
  EXPECT_EQ(s.read("track7.scr"), kOneEntryScr);
}

TEST(OstrelTest, MissingInfoFileCreatesNothing) {
  Scratch s;
  // The three rows are a name given as an argument, input that ends at once, and an empty line.
  // The last two both leave the name empty, which selects the other note below.
  for (auto& [args, input, shown] :
       std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>{
           {{"nosuch.sc_"}, "", "nosuch.sc_"}, {{}, "", ""}, {{}, "\n", ""}}) {
    RunResult r = s.run(kOstrel.exe, args, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("I can't find '" + shown + "' file !!!\n"), std::string::npos) << r.out;
    // The next step: where it was looked for, or that no name was typed.
    EXPECT_EQ(r.err, shown.empty() ? "ostrel: note: no name was typed\n"
                                   : "ostrel: note: looked for it in " + s.path("") + "\n");
  }
  EXPECT_TRUE(s.entries().empty());
}

TEST(OstrelTest, KeepsTheFolderAsTypedAndReportsThePathWritten) {
  Scratch s;
  s.makeFolder("Tracks");
  // The folder's own name contains ".sc_", so a program that replaced the first match in the path
  // would aim at "x.scrd". Only the end of the file name may change: x.sc_d/t.sc_ becomes
  // x.sc_d/t.scr.
  s.makeFolder("x.sc_d");
  s.write("Tracks/Track7.SC_", kOneEntry);
  s.write("x.sc_d/t.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {"Tracks/Track7.SC_"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + closingReport("Tracks/track7.scr", "track7"));
  EXPECT_EQ(s.read("Tracks/track7.scr"), kOneEntryScr);
  EXPECT_EQ(s.run(kOstrel.exe, {"x.sc_d/t.sc_"}).status, 0);
  EXPECT_EQ(s.read("x.sc_d/t.scr"), kOneEntryScr);
}

// What a run refuses: the banner, the error, status 1, and the folder as it
// was, every file byte for byte (the old SCR file too) and no temporary.
struct OstrelRefusal {
  // GoogleTest accepts only letters, digits and underscores in the name of a parameterised test,
  // and no duplicates within a suite, so the names of the rows keep to that.
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // laid out before the run
  std::vector<std::string> folders;                        // laid out before the run
  std::string arg;
  std::string err;  // without the notes
};

class OstrelRefusalTest : public testing::TestWithParam<OstrelRefusal> {};

// All that `folder` of `s` holds, and all below its folders: path ->
// bytes, or "<folder>".
std::map<std::string, std::string> treeOf(const Scratch& s, const std::string& folder = "") {
  // Keys are paths relative to the scratch folder, joined with "/". Folders get an entry too, so
  // that an empty folder that appears or vanishes changes the map.
  std::map<std::string, std::string> tree;
  for (const std::string& name : s.entries(folder)) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    if (!std::filesystem::is_directory(std::filesystem::u8path(s.path(path)))) {
      tree[path] = s.read(path);
      continue;
    }
    tree[path] = "<folder>";
    // Keys from below begin with this folder's path and a slash, so they cannot clash with those
    // already in the map, and insert drops none of them.
    std::map<std::string, std::string> below = treeOf(s, path);
    tree.insert(below.begin(), below.end());
  }
  return tree;
}

TEST_P(OstrelRefusalTest, LeavesTheFolderAsItWas) {
  const OstrelRefusal& c = GetParam();
  Scratch s;
  // Folders come first so that a row can also place a file inside one of them.
  for (const std::string& folder : c.folders) s.makeFolder(folder);
  for (const auto& [name, bytes] : c.files) s.write(name, bytes);
  // The snapshot is taken after the layout and before the run; taken later, it would already hold
  // whatever the run changed.
  const std::map<std::string, std::string> before = treeOf(s);
  RunResult r = s.run(kOstrel.exe, {c.arg});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner);  // no closing report
  EXPECT_EQ(withoutNotes(r.err), c.err);
  EXPECT_FILES_EQ(treeOf(s), before);
}

// The first row sits one past the limit, 51 entries against 50, and its old t.scr is a complete
// file of 24 bytes filled with nines, so any rewrite of it would show. In the folder row,
// "t.scr/inside" makes the output's name a folder that is not empty.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OstrelRefusalTest,
    testing::Values(
        OstrelRefusal{
            "too_many_entries_keeps_the_old_file",
            {{"t.scr", le32({1, 1, 9, 9, 9, 9})},
             {"t.sc_", scrHeader("1", {"51"}) + scrEntries(51)}},
            {},
            "t.sc_",
            "ostrel:t.sc_:3: error: view 1 has 51 entries, but an SCR file holds at most 50 "
            "view entries\n"},
        OstrelRefusal{
            "a_file_ending_inside_an_entry",
            {{"t.sc_", scrHeader("1", {"2"}) + scrEntries(1)}},
            {},
            "t.sc_",
            "ostrel:t.sc_:12: error: the file ends before field 1 of entry 2 of view 1; line 3 "
            "says 2 entries for view 1: make it 1, or add the entry\n"},
        // A folder cannot be replaced by a file.
        OstrelRefusal{"a_folder_of_the_outputs_name",
                      {{"t.sc_", kOneEntry}},
                      {"t.scr/inside"},
                      "t.sc_",
                      "ostrel:t.scr: error: is a folder, not a file: it is not replaced\n"},
        OstrelRefusal{
            "a_folder_with_no_info_file",
            {},
            {"dir.sc_"},
            "dir.sc_",
            "ostrel:dir.sc_: error: is a folder with no .sc_ file in it; name an info file, or "
            "a folder that holds some\n"},
        OstrelRefusal{"a_name_without_the_info_extension",
                      {{"track7.txt", kOneEntry}},
                      {},
                      "track7.txt",
                      "ostrel:track7.txt: error: the info file name must end in .sc_\n"}),
    ByName());

TEST(OstrelTest, ClearsTheScreenOnlyOnATerminal) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  RunResult r = s.runOnTerminal(kOstrel.exe, {"t.sc_"});
  // A status of -1 means that no terminal could be had. The skip leaves the test at once, so the
  // redirected run at the end is not made either.
  if (r.status == -1)
    GTEST_SKIP() << "no pseudo-terminal here (the Windows console is not scripted)";
  EXPECT_EQ(r.status, 0);
  // Calling rfind with position 0 can match only at the start, so this is a "starts with" check.
  // The line ends in CR LF because a terminal turns the LF written to it into CR LF.
  EXPECT_EQ(r.out.rfind("\x1b[2J\x1b[HOstrel v1.2 (98-07-02)\r\n", 0), 0u) << r.out;
  // Redirected output holds no escape codes (the other tests compare it whole).
  EXPECT_EQ(s.run(kOstrel.exe, {"t.sc_"}).out.find('\x1b'), std::string::npos);
}

TEST(OstrelTest, HelpAndVersionTouchNoFile) {
  Scratch s;
  RunResult help = s.run(kOstrel.exe, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: ostrel", 0), 0u);
  RunResult version = s.run(kOstrel.exe, {"--version"});
  EXPECT_EQ(version.status, 0);
  // The expected text stops after "1." so that a new minor version does not break the test.
  EXPECT_EQ(version.out.rfind("Ostrel v1.2 (98-07-02)\nOstrel and Quarvel 1.", 0), 0u);
  EXPECT_NE(version.out.find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"),
            std::string::npos);
  EXPECT_TRUE(s.entries().empty());
}

TEST(OstrelDecodeTest, PrintsTextThatBuildsTheSameFile) {
  Scratch s;
  // Two views with 1 and 2 entries: 3 numbers of header and 3 x 4 values, 15 numbers or 60 bytes.
  // The values include -1, 10, 26 and 3338, which a text round trip could lose through sign or
  // newline handling.
  const std::string scr = le32({2, 1, 2, 10, -1, 26, 3338, 1, 2, 3, 4, 5, 6, 7, 8});
  s.write("Track7.scr", scr);
  RunResult decoded =
      s.run(kOstrel.exe, {"--decode", "-o", "-", "TRACK7.SCR"});  // found as DOS finds it
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.err, "");
  EXPECT_EQ(decoded.rawOut.rfind("; SCR info decoded from Track7.scr.\r\n", 0), 0u);  // no banner
  // The decoded text goes back in unchanged, under another name, so that the build writes
  // rebuilt.scr and Track7.scr plays no part in the comparison.
  s.write("rebuilt.sc_", decoded.rawOut);
  RunResult built = s.run(kOstrel.exe, {"rebuilt.sc_"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_EQ(s.read("rebuilt.scr"), scr);
}

TEST(OstrelDecodeTest, ExplainsWhatItCannotDecode) {
  Scratch s;
  // One view with one entry needs 1 + 1 + 4 numbers, 24 bytes, but only the two counts are here, 8
  // bytes.
  s.write("bad.scr", le32({1, 1}));
  std::vector<long long> many{1, 51};
  // The size agrees with the counts, 2 + 51 x 4 = 206 numbers, so the file passes as undamaged and
  // only the limit of 50 entries is reported, as a warning with status 0.
  many.resize(2 + 51 * 4, 0);
  s.write("many.scr", le32(many));
  struct Case {
    std::vector<std::string> args;
    int status;
    bool printsText;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"--decode", "-o", "-", "bad.scr"},
            1,
            false,
            "ostrel:bad.scr: error: is not an SCR file, or is damaged: its counts (view count 1, 1 "
            "entry) make a file of 24 bytes, but it is 8 bytes long\n"
            "ostrel: note: nothing was written; the files are as they were\n"},
           {{"--decode", "-o", "-", "none.scr"},
            1,
            false,  // stdout is for the text alone: the not-found line goes to stderr
            "I can't find 'none.scr' file !!!\nostrel: note: looked for it in " + s.path("") +
                "\n"},
           {{"--decode"}, 1, false, "ostrel: error: --decode needs the name of a file to decode\n"},
           {{"--decode", "-o", "-", "many.scr"},
            0,
            true,
            "ostrel:many.scr: warning: holds 51 view entries; ostrel builds at most 50, so this "
            "text cannot be built again\n"}}) {
    RunResult r = s.run(kOstrel.exe, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(!r.out.empty(), c.printsText) << r.out;
  }
}

// The bytes of SCR files, one run each.
struct Build {
  const char* name;
  std::string info;
  std::string old;  // an SCR file there before, or none
  std::string written;
  std::string err;
};

class BuildTest : public testing::TestWithParam<Build> {};

TEST_P(BuildTest, WritesTheBytesOfTheLayout) {
  const Build& c = GetParam();
  Scratch s;
  s.write("t.sc_", c.info);
  if (!c.old.empty()) s.write("t.scr", c.old);
  RunResult r = s.run(kOstrel.exe, {"t.sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kBanner + closingReport("t.scr", "t"));
  EXPECT_EQ(withoutNotes(r.err), c.err);
  EXPECT_BYTES_EQ(s.read("t.scr"), c.written);
  // Without an old file only the input and the output remain. Replacing one also leaves t.scr.bak
  // and t.scr.orig, so a row's old field decides which listing is expected.
  EXPECT_EQ(s.entries(), c.old.empty() ? (std::vector<std::string>{"t.sc_", "t.scr"})
                                       : (std::vector<std::string>{"t.sc_", "t.scr", "t.scr.bak",
                                                                   "t.scr.orig"}));
}

// The replaced file is 500 bytes long and the new one 24, so a write that failed to shorten it
// would leave a tail. With no header the result is eight zero bytes, not the four that a lone view
// count of 0 would fill.
INSTANTIATE_TEST_SUITE_P(
    Builds, BuildTest,
    testing::Values(
        Build{"two_views_in_file_order", scrHeader("2", {"2", "3"}) + scrEntries(5), "",
              le32({2, 2, 3, 1, 0, 0, -1, 2, 0, 0, -2, 3, 0, 0, -3, 4, 0, 0, -4, 5, 0, 0, -5}), ""},
        // 10, 3338 and 26 hold the bytes LF, CR LF and Ctrl-Z.
        Build{"raw_bytes_without_newline_translation",
              scrHeader("1", {"2"}) + scrEntry(10, 3338, 26, 13) + scrEntry(-10, 0x0A0D, 0, 0), "",
              le32({1, 2, 10, 3338, 26, 13, -10, 0x0A0D, 0, 0}), ""},
        Build{"an_existing_file_is_replaced_wholly", kOneEntry, std::string(500, '\x55'),
              kOneEntryScr, ""},
        Build{"no_header_gives_no_views", "no header here\r\n", "", std::string(8, '\0'),
              "ostrel:t.sc_: warning: no line holds \"NUMBER OF CAMERA VIEWS\" in capitals, so "
              "the SCR file gets no views\n"},
        Build{"the_example_track", Scratch::readSource("examples/track7.sc_"), "",
              le32({2, 2, 1, 120, 0, 4500, 16, 360, 2, 9800, 20, 75, 1, 2300, -12}), ""}),
    ByName());

}  // namespace
