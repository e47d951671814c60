// How modders start the programs from Explorer and the console, end to end:
// a binary file dropped on a program decodes into a file of its own, which
// never replaces an info file; the other program's files are refused with a
// hint; the command line is conventional; and a report that cannot be
// written is a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "frame/files/file_names.h"
#include "frame/run/run_frame.h"
#include "frame/watch/text_editor.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"
#include "tests/step_events.h"
#include "tests/watch_files.h"

namespace {

const std::string kScr = le32({2, 1, 1, 120, 0, 4500, 16, 75, 1, 2300, -12});
const std::string kCam = le32(join({{2}, camFields(1), camFields(2)})) + "the tail";

// A program given a binary file of two records: its bytes, and their last
// field as a change names it.
struct Dropped : Program {
  std::string bytes;
  const char* lastField;
};

const Dropped kDropped[] = {{kOstrel, kScr, "view 2, entry 1, field 4: "},
                            {kQuarvel, kCam, "camera 2, field 9: "}};

class DropTest : public testing::TestWithParam<Dropped> {};

TEST_P(DropTest, ADroppedBinaryFileDecodesBesideItAndBuildsBackTheSameBytes) {
  const Dropped& p = GetParam();
  Scratch s;
  s.write("T.BIN", "");  // another file: nothing else is touched
  s.write(p.binary, p.bytes);
  RunResult r = s.run(p.exe, {p.binary});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, p.banner() + closingReport(p.info, "t"));
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(s.exists(p.info));
  RunResult built = s.run(p.exe, {p.info});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.bytes);
  // --decode says the same, and `--` lets the name come after it.
  const std::string u = p.binaryOf("u");
  s.write(u, p.bytes);
  EXPECT_EQ(s.run(p.exe, {"--decode", "--", u}).status, 0);
  EXPECT_EQ(s.run(p.exe, {p.infoOf("u")}).status, 0);
  EXPECT_BYTES_EQ(s.read(u), p.bytes);
}

TEST_P(DropTest, AnExistingInfoFileIsNeverReplaced) {
  const Dropped& p = GetParam();
  Scratch s;
  const std::string mine = "; my own notes\r\nNUMBER OF ...\r\n";
  s.write(p.binary, p.bytes);
  s.write(p.infoOf("T"), mine);  // found as DOS finds it
  RunResult r = s.run(p.exe, {"--decode", p.binary});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, p.banner());
  EXPECT_EQ(withoutNotes(r.err),
            std::string(p.name) + ":" + p.infoOf("T") +
                ": error: exists already, and a decode never replaces an info file: remove or "
                "rename it, or name another file with -o FILE (-o - shows the text "
                "here)\n");
  EXPECT_BYTES_EQ(s.read(p.infoOf("T")), mine);
  EXPECT_EQ(s.entries().size(), 2u);
}

// A binary file dropped beside its info file: what the info file builds is
// compared with it, and nothing is written; the status says whether they
// agree, as cmp's does.
TEST_P(DropTest, ABinaryFileDroppedBesideItsInfoFileIsCompared) {
  const Dropped& p = GetParam();
  Scratch s;
  s.write(p.binary, p.bytes);
  ASSERT_EQ(s.run(p.exe, {p.binary}).status, 0);  // its text, beside it
  const std::string text = s.read(p.info);
  RunResult same = s.run(p.exe, {p.binary});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, p.banner() + p.info + " builds " + p.binary +
                          " unchanged\nNothing was written. To write the text of " + p.binary +
                          " anyway, name a file for it: " + p.name + " -o FILE " + p.binary + "\n");
  // An edit of one number: the first field of the first record, or the
  // last field of the last (the last view's, the last camera's), which a
  // compare that stopped short would miss and call the same.
  struct Edit {
    std::size_t at;     // where the number starts
    const char* field;  // as the change names it
  };
  std::size_t first = text.find_first_of("-0123456789", text.find(':', text.find("field 1")) + 1);
  std::size_t last = text.find_last_not_of("-0123456789", text.find_last_of("0123456789")) + 1;
  for (const Edit& e : {Edit{first, ", field 1: "}, Edit{last, p.lastField}}) {
    SCOPED_TRACE(e.field);
    std::string edited = text;
    edited.replace(e.at, edited.find_first_not_of("-0123456789", e.at) - e.at, "777");
    s.write(p.info, edited);
    RunResult differs = s.run(p.exe, {p.binary});
    EXPECT_EQ(differs.status, 1);
    std::vector<std::string> notes = notesOf(differs.err);
    ASSERT_FALSE(notes.empty()) << differs.err;
    EXPECT_NE(notes[0].find(e.field), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(" -> 777"), std::string::npos) << notes[0];
    EXPECT_NE(differs.out.find(p.info + " does not build " + p.binary), std::string::npos);
    EXPECT_BYTES_EQ(s.read(p.binary), p.bytes);
    EXPECT_BYTES_EQ(s.read(p.info), edited);
    EXPECT_EQ(s.entries().size(), 2u);
  }
}

// A binary file that is no file of its kind, dropped beside its info file,
// is not what the info file builds, whatever can be told of it: the status
// is 1, and nothing is written.
TEST_P(DropTest, ADamagedBinaryFileBesideItsInfoFileIsNotTheSame) {
  const Dropped& p = GetParam();
  Scratch s;
  s.write(p.binary, p.bytes);
  ASSERT_EQ(s.run(p.exe, {p.binary}).status, 0);  // its text, beside it
  const std::string text = s.read(p.info);
  const std::string damaged = p.bytes.substr(0, 9);
  s.write(p.binary, damaged);
  RunResult r = s.run(p.exe, {p.binary});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out.find(" unchanged"), std::string::npos) << r.out;
  EXPECT_BYTES_EQ(s.read(p.binary), damaged);
  EXPECT_BYTES_EQ(s.read(p.info), text);
  EXPECT_EQ(s.entries().size(), 2u);
}

TEST_P(DropTest, MinusOWritesTheFileNamedOrStdout) {
  const Dropped& p = GetParam();
  Scratch s;
  s.write(p.binary, p.bytes);
  s.write("other.txt", "replaced, since it was named");
  RunResult named = s.run(p.exe, {"--decode", p.binary, "-o", "other.txt"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, p.banner() + closingReport("other.txt", "other.txt"));
  RunResult piped = s.run(p.exe, {"-o", "-", p.binary});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.rawOut, s.read("other.txt"));  // the text alone, no banner
  // The info file replaced is kept, as any file replaced is.
  EXPECT_EQ(s.entries(),
            (std::vector<std::string>{"other.txt", "other.txt.bak", "other.txt.orig", p.binary}));
  EXPECT_EQ(s.read("other.txt.bak"), "replaced, since it was named");
}

TEST_P(DropTest, AMissingBinaryFileIsNotFound) {
  const Dropped& p = GetParam();
  Scratch s;
  RunResult r = s.run(p.exe, {p.binary});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, p.banner() + "I can't find '" + p.binary + "' file !!!\n");
  EXPECT_TRUE(s.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, DropTest, testing::ValuesIn(kDropped), ByName());

// A file of the other program, or a command line that is not one.
struct Refusal {
  const char* name;
  bool quarvel;
  std::vector<std::string> args;
  std::string err;
};

class RefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, SaysWhatToDoAndTouchesNothing) {
  const Refusal& c = GetParam();
  Scratch s;
  for (const char* name : {"t.sc_", "t.scr", "t.ca_", "t.cam"}) s.write(name, "x");
  RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withoutNotes(r.err), c.err);
  EXPECT_EQ(r.out.find("generated"), std::string::npos);
  EXPECT_EQ(s.entries().size(), 4u);
  for (const char* name : {"t.sc_", "t.scr", "t.ca_", "t.cam"}) EXPECT_EQ(s.read(name), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    testing::Values(
        Refusal{
            "ostrel_given_a_cam_info_file",
            false,
            {"t.ca_"},
            "ostrel:t.ca_: error: is a CAM info file, which quarvel reads: run quarvel on it\n"},
        Refusal{
            "ostrel_given_a_cam_file",
            false,
            {"T.CAM"},
            "ostrel:T.CAM: error: is a CAM file, which quarvel writes and decodes: run quarvel on "
            "it\n"},
        Refusal{
            "quarvel_given_an_scr_info_file",
            true,
            {"t.sc_"},
            "quarvel:t.sc_: error: is an SCR info file, which ostrel reads: run ostrel on it\n"},
        Refusal{
            "quarvel_given_an_scr_file",
            true,
            {"--check", "t.scr"},
            "quarvel:t.scr: error: is an SCR file, which ostrel writes and decodes: run ostrel on "
            "it\n"},
        Refusal{"unknown_short_option",
                false,
                {"-x", "t.sc_"},
                "ostrel: error: unknown option '-x'; 'ostrel --help' lists the options\n"},
        Refusal{"unknown_long_option",
                true,
                {"t.ca_", "--foo"},
                "quarvel: error: unknown option '--foo'; 'quarvel --help' lists the options\n"},
        Refusal{"minus_o_without_a_decode",
                false,
                {"-o", "x.scr", "t.sc_"},
                "ostrel: error: -o names the file that --decode writes; 'ostrel --help' lists the "
                "options\n"},
        // Each decode would replace the one before it in the file named.
        Refusal{"minus_o_with_several_names",
                true,
                {"--decode", "-o", "mine.ca_", "t.cam", "u.cam"},
                "quarvel: error: -o names the one file that a decode writes: give one name with "
                "it\n"},
        // Not a decode beside it: the file asked for is named.
        Refusal{"minus_o_without_its_name",
                false,
                {"t.scr", "-o"},
                "ostrel: error: -o needs the name of the file to write; 'ostrel --help' lists the "
                "options\n"}),
    ByName());

TEST(CommandLineTest, HelpWinsWhereverItStands) {
  Scratch s;
  RunResult help = s.run(kOstrel.exe, {"nosuch.sc_", "--bogus", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: ostrel", 0), 0u);
  EXPECT_EQ(help.err, "");
}

TEST(CommandLineTest, ABinaryFileDraggedIntoTheWindowAtThePromptIsDecoded) {
  Scratch s;
  s.write("t.scr", kScr);
  RunResult r = s.run(kOstrel.exe, {}, "\"t.scr\"\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kOstrel.banner() + "input SCR info filename: " + closingReport("t.sc_", "t"));
  EXPECT_TRUE(s.exists("t.sc_"));
  RunResult other = s.run(kQuarvel.exe, {}, "t.scr\n");
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(
      withoutNotes(other.err),
      "quarvel:t.scr: error: is an SCR file, which ostrel writes and decodes: run ostrel on it\n");
}

// Every name is taken in turn, a failure never stops the names after it,
// and a last line counts them.
TEST(SeveralFilesTest, EachNameIsTakenInTurn) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("v.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {"t.sc_", "u.sc_", "v.sc_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kOstrel.banner() + closingReport("t.scr", "t") +
                       "I can't find 'u.sc_' file !!!\n" + closingReport("v.scr", "v") +
                       "\n3 files: 2 written, 1 failed\n");
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
  EXPECT_EQ(s.read("v.scr"), kOneEntryScr);
  // A binary file beside its info file is compared, and counted so.
  RunResult compared = s.run(kOstrel.exe, {"t.scr", "v.sc_"});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find("\n2 files: 1 written, 1 compared (1 the same), 0 failed\n"),
            std::string::npos)
      << compared.out;
}

// Explorer hides extensions: the name typed as it shows it is found.
TEST(CommandLineTest, ANameTypedWithoutItsExtensionIsTheInfoFile) {
  Scratch s;
  s.write("track7.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {}, "track7\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("track7.scr"), kOneEntryScr);
  // Given on the command line, a name is taken as it is.
  EXPECT_EQ(s.run(kOstrel.exe, {"track7"}).status, 1);
  // So is a name typed that a file bears: that file is meant, not another.
  s.write("track8", kOneEntry);
  s.write("track8.sc_", kOneEntry);
  RunResult bare = s.run(kOstrel.exe, {}, "track8\n");
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(withoutNotes(bare.err), "ostrel:track8: error: the info file name must end in .sc_\n");
  EXPECT_FALSE(s.exists("track8.scr"));
}

TEST(CommandLineTest, ANamePastedAtThePromptLosesItsQuotesAndBlanks) {
  Scratch s;
  s.makeFolder("My Tracks");
  s.write("My Tracks/t.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {}, " \t\"My Tracks/t.sc_\"  \r\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(s.read("My Tracks/t.scr"), kOneEntryScr);
  // Without quotes too: a name pasted behind a tab.
  s.write("u.sc_", kOneEntry);
  RunResult bare = s.run(kOstrel.exe, {}, "\tu.sc_ \t\n");
  EXPECT_EQ(bare.status, 0) << bare.out;
  EXPECT_EQ(s.read("u.scr"), kOneEntryScr);
}

// What a window shows: stdout and stderr, which are the one window.
struct Window {
  int status = -1;
  std::string screen;
  std::string left;  // the first line left unread on stdin
};

// `text` with "{F}" turned into `folder`, the folder searched as the note
// names it, and "{S}" into the scratch folder's path as Explorer passes it.
std::string filled(std::string text, const std::string& folder, const Scratch& s) {
  for (const auto& [mark, with] : {std::pair<std::string, std::string>{"{F}", folder},
                                   std::pair<std::string, std::string>{"{S}", s.path("")}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, mark.size(), with);
    }
  }
  return text;
}

// A run of `tool` in this process, in the scratch folder, on a console
// `width` columns wide: with `alone`, a window of the program's own, as
// Explorer opens one.
Window inWindow(const frame::Tool& tool, const Scratch& s, std::vector<std::string> args,
                const std::string& input, bool alone, std::size_t width, std::string& folder) {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::u8path(s.path("")));
  folder = frame::fullFolderOf("x");
  for (std::string& a : args) a = filled(a, folder, s);
  frame::StringIn in(input);
  frame::StringOut screen;
  frame::Console console{in, screen, screen, false, alone, width};
  Window w;
  w.status = frame::runTool(tool, args, console);
  std::filesystem::current_path(before);
  w.screen = screen.str();
  w.left = frame::readLine(in);
  return w;
}

struct WindowCase {
  const char* name;
  bool quarvel;
  bool alone;  // a window of the program's own; else a console it shares
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string screen;  // after the banner
  std::string left;
};

class WindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowTest, ShowsWhatToDoNext) {
  const WindowCase& c = GetParam();
  Scratch s;
  for (const auto& [name, bytes] : c.files) {
    if (name.back() == '/') {
      s.makeFolder(name.substr(0, name.size() - 1));
    } else {
      s.write(name, bytes);
    }
  }
  std::string folder;
  Window w = inWindow(c.quarvel ? quarvel::tool() : ostrel::tool(), s, c.args, c.input, c.alone,
                      400, folder);
  EXPECT_EQ(w.status, c.status);
  EXPECT_EQ(w.screen, (c.quarvel ? kQuarvel : kOstrel).banner() + filled(c.screen, folder, s));
  EXPECT_EQ(w.left, c.left);
}

#ifdef _WIN32
#define SEP "\\"
#else
#define SEP "/"
#endif

const std::string kPrompt = "input SCR info filename: ";
const std::string kAgain =
    "; drop the file into this window and press Enter, or press Enter alone to close it\n";
const std::string kPause = "\nPress Enter to close this window.";
// After a build, the window watches the info file built, and says so.
const std::string kWatching = "\nWatching t.sc_: each save builds it again.";
const std::string kChangedScr = le32({1, 1, 1, 2, 3, 5});
// t.scr and t.sc_ dropped together, in either order: the note on the
// binary file stands under its name, named once, above the build, whose
// report names the file by its name alone.
const std::string kPairBuilt =
    "{S}t.scr:\n  note: not decoded or compared: its info file '{S}t.sc_' is built in this "
    "run instead\n  note: view 1, entry 1, field 4: 5 -> 4\n  note: the old t.scr is kept as "
    "t.scr.bak and t.scr.orig\n" +
    closingReport("t.scr", "t") + kWatching + kPause;

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowTest,
    testing::Values(
        // The note offers to drop the file into the window: the name is
        // asked for again, and an empty line closes the window.
        WindowCase{"a_name_not_found_is_asked_for_again",
                   false,
                   true,
                   {},
                   {},
                   "nosuch.sc_\n\nrest\n",
                   1,
                   kPrompt + "I can't find 'nosuch.sc_' file !!!\nnote: looked for it in {F}" +
                       kAgain + "\n" + kPrompt,
                   "rest"},
        WindowCase{
            "an_empty_name_is_asked_for_again",
            false,
            true,
            {},
            {},
            "\n\nrest\n",
            1,
            kPrompt + "I can't find '' file !!!\nnote: no name was typed" + kAgain + "\n" + kPrompt,
            "rest"},
        WindowCase{"a_name_given_and_not_found_is_asked_for_again",
                   false,
                   true,
                   {},
                   {"nosuch.sc_"},
                   "\nrest\n",
                   1,
                   "I can't find 'nosuch.sc_' file !!!\nnote: looked for it in {F}" + kAgain +
                       "\n" + kPrompt,
                   "rest"},
        // The file dropped at the prompt asked again is built; the run had
        // a name not found all the same.
        WindowCase{"the_file_dropped_then_is_built",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}},
                   {},
                   "nosuch.sc_\n\"t.sc_\"\n\n",
                   1,
                   kPrompt + "I can't find 'nosuch.sc_' file !!!\nnote: looked for it in {F}" +
                       kAgain + "\n" + kPrompt + closingReport("t.scr", "t") + kWatching + kPause,
                   ""},
        // A console shared with cmd, or input from a file: the run ends.
        WindowCase{
            "a_shared_console_is_not_asked_again",
            false,
            false,
            {},
            {},
            "nosuch.sc_\nrest\n",
            1,
            kPrompt + "I can't find 'nosuch.sc_' file !!!\nostrel: note: looked for it in {F}\n",
            "rest"},
        // Another name does not help: the file named needs it beside it.
        WindowCase{"a_missing_cam_file_gets_no_drop_advice",
                   true,
                   true,
                   {{"t.ca_", camCount("1") + camBlock(1)}},
                   {"t.ca_"},
                   "rest\n",
                   1,
                   "I can't find 't.cam' file !!!\nnote: looked for it in {F}; quarvel rewrites "
                   "the track's existing CAM file, keeping what it does not understand: put it "
                   "beside the info file\n" +
                       kPause,
                   ""},
        // Explorer hides extensions: "t" may be the binary file of the track.
        WindowCase{"the_binary_file_of_the_track_is_named",
                   false,
                   true,
                   {{"t.scr", kScr}},
                   {},
                   "t\n\n",
                   1,
                   kPrompt +
                       "I can't find 't' file !!!\nnote: looked for it in {F}; t.scr is there: "
                       "dropped into this window, it is decoded into t.sc_, its text to edit" +
                       kAgain + "\n" + kPrompt,
                   ""},
        WindowCase{"the_binary_file_of_the_track_is_named_on_a_console",
                   true,
                   false,
                   {{"T.CAM", kCam}},
                   {"t.ca_"},
                   "",
                   1,
                   "I can't find 't.ca_' file !!!\nquarvel: note: looked for it in {F}; T.CAM is "
                   "there: given to quarvel, it is decoded into t.ca_, its text to edit\n",
                   ""},
        // In a window of its own, refusals give no advice for a command
        // line: a file of the other program is dropped on it.
        WindowCase{"a_file_of_the_other_program_is_dropped_on_it",
                   false,
                   true,
                   {{"t.ca_", kOneEntry}},
                   {"t.ca_"},
                   "\n",
                   1,
                   "t.ca_:\n  error: is a CAM info file, which quarvel reads: drop it on "
                   "quarvel\n  note: nothing was written; the files are as they were\n" +
                       kPause,
                   ""},
        WindowCase{"a_binary_file_of_the_other_program_is_dropped_on_it",
                   true,
                   true,
                   {{"t.scr", kScr}},
                   {"t.scr"},
                   "\n",
                   1,
                   "t.scr:\n  error: is an SCR file, which ostrel writes and decodes: drop it on "
                   "ostrel\n  note: nothing was written; the files are as they were\n" +
                       kPause,
                   ""},
        // A name of no track, and a folder of the binary file's name, are
        // no file to offer.
        WindowCase{"no_track_name_is_no_binary_file_to_offer",
                   false,
                   false,
                   {{".scr", kScr}},
                   {".sc_"},
                   "",
                   1,
                   "I can't find '.sc_' file !!!\nostrel: note: looked for it in {F}\n",
                   ""},
        WindowCase{"a_folder_is_no_binary_file_to_offer",
                   false,
                   false,
                   {{"t.scr/", ""}},
                   {"t.sc_"},
                   "",
                   1,
                   "I can't find 't.sc_' file !!!\nostrel: note: looked for it in {F}\n",
                   ""},
        // The compare: each path once, and what to do in Explorer.
        WindowCase{"a_compare_says_what_to_do_in_explorer",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}, {"t.scr", kOneEntryScr}},
                   {"{S}t.scr"},
                   "\n",
                   0,
                   "{S}t.sc_ builds t.scr unchanged\nNothing was written. To get the text of t.scr "
                   "anyway, rename t.sc_, then drop t.scr on ostrel again\n" +
                       kPause,
                   ""},
        WindowCase{"a_compare_that_differs_names_each_path_once",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}, {"t.scr", kChangedScr}},
                   {"{S}t.scr"},
                   "\n",
                   1,
                   "{S}t.scr:\n  note: view 1, entry 1, field 4: 5 -> 4\n{S}t.sc_ does not build "
                   "t.scr as it is: see above\nNothing was written. To get the text of t.scr "
                   "anyway, rename t.sc_, then drop t.scr on ostrel again\nNext: to build t.scr "
                   "from t.sc_, drop t.sc_ on ostrel\n" +
                       kPause,
                   ""},
        WindowCase{"a_binary_file_dropped_before_its_info_file",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}, {"t.scr", kChangedScr}},
                   {"{S}t.scr", "{S}t.sc_"},
                   "\n",
                   0,
                   kPairBuilt,
                   ""},
        WindowCase{"a_binary_file_dropped_after_its_info_file",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}, {"t.scr", kChangedScr}},
                   {"{S}t.sc_", "{S}t.scr"},
                   "\n",
                   0,
                   kPairBuilt,
                   ""},
        // The folder and the file in it joined with the system's separator.
        WindowCase{"a_dropped_folder",
                   false,
                   true,
                   {{"New folder/", ""}, {"New folder/t.sc_", kOneEntry}},
                   {"{S}New folder"},
                   "\n",
                   0,
                   closingReport("{S}New folder" SEP "t.scr", "t") + kWatching + kPause,
                   ""},
        // Among several files, the one that failed is named.
        WindowCase{"several_files_name_the_one_not_written",
                   false,
                   true,
                   {{"t.sc_", kOneEntry}, {"u.txt", kOneEntry}},
                   {"t.sc_", "u.txt"},
                   "\n",
                   1,
                   // A blank line between the files; the note under the one
                   // not written.
                   closingReport("t.scr", "t") +
                       "\nu.txt:\n  error: the info file name must end in .sc_\n  note: nothing "
                       "was written for u.txt; its files are as they were\n\n2 files: 1 "
                       "written, 1 failed\n" +
                       kWatching + kPause,
                   ""},
        WindowCase{"several_files_name_the_one_not_written_on_a_console",
                   false,
                   false,
                   {{"u.txt", kOneEntry}, {"t.sc_", kOneEntry}},
                   {"u.txt", "t.sc_"},
                   "",
                   1,
                   "ostrel:u.txt: error: the info file name must end in .sc_\nostrel: note: "
                   "nothing was written for u.txt; its files are as they were\n" +
                       closingReport("t.scr", "t") + "\n2 files: 1 written, 1 failed\n",
                   ""}),
    ByName());

// In a window of its own, what stdout shows is wrapped at the window's
// width as the messages are: no line is wider, but a path too long for any.
TEST(WindowTest, EveryLineIsWrappedAtTheWidth) {
  Scratch s;
  s.makeFolder("My Tracks for the Game");
  s.write("My Tracks for the Game/t.sc_", kOneEntry);
  s.write("My Tracks for the Game/t.scr", kOneEntryScr);
  const std::string path = "{S}My Tracks for the Game/";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{path + "t.scr"}, {path + "t.sc_"}, {"nosuch.sc_"}}) {
    std::string folder;
    for (std::size_t width : {std::size_t{40}, std::size_t{79}}) {
      Window w = inWindow(ostrel::tool(), s, args, "\n", true, width, folder);
      SCOPED_TRACE(w.screen);
      std::istringstream lines(w.screen);
      for (std::string line; std::getline(lines, line);) {
        if (line.size() > width) {
          EXPECT_EQ(line.find(' ', line.find_first_not_of(' ')), std::string::npos) << line;
        }
      }
    }
  }
}

class DecodeWindowTest : public testing::TestWithParam<WatchProgram> {};

// A binary file dropped on the program, in a window of its own: its text is
// written, the next step named, and the window watches the text, so that
// its first save builds the binary file from it.
TEST_P(DecodeWindowTest, WatchesTheTextItWrote) {
  const WatchProgram& p = GetParam();
  Scratch s;
  s.write(p.binary, p.built(3));
  StepEvents clock;
  clock.enterAt = 10;
  clock.actions[2] = [&] { s.write(p.info, p.infoText(5)); };  // the edit, saved
  frame::StringIn in;
  frame::StringOut screen;
  frame::Console console{in, screen, screen, false, true, 400};
  int status =
      frame::runTool(p.cam ? quarvel::tool() : ostrel::tool(), {s.path(p.binary)}, console, &clock);
  EXPECT_EQ(status, 0) << screen.str();
  const std::string program = p.cam ? "quarvel" : "ostrel";
  // Where the system has the editor, one key opens the text in it.
  const std::string open = frame::hasTextEditor() ? "press N to open " : "open ";
  EXPECT_NE(screen.str().find("Next: " + open + p.info +
                              " in Notepad, edit it and save it: this "
                              "window builds " +
                              p.binary + " from it at each save\n\nWatching " + p.info +
                              ": each save builds it again."),
            std::string::npos)
      << screen.str();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.built(3));
}

// After a decode in a window of its own, where the system has the editor
// (Notepad, on Windows), one key opens the text in it, each time it is
// pressed, and the watch goes on: the save made there is built, and Enter
// alone ends it. A window that built an info file offers no key, and where
// the system has no editor none is offered either: the next step and the
// watch say nothing of a key, and a key pressed is no key.
TEST_P(DecodeWindowTest, OneKeyOpensTheTextInTheEditor) {
  const WatchProgram& p = GetParam();
  const frame::Tool& tool = p.cam ? quarvel::tool() : ostrel::tool();
  const bool editor = frame::hasTextEditor();
  for (const bool decode : {true, false}) {
    SCOPED_TRACE(decode ? "a decode" : "a build");
    Scratch s;
    s.write(p.binary, p.built(3));
    if (!decode) s.write(p.info, p.infoText(4));
    StepEvents clock;
    clock.keysAt = {2, 4};
    clock.actions[6] = [&] { s.write(p.info, p.infoText(5)); };  // saved in the editor
    clock.enterAt = 12;
    frame::StringIn in;
    frame::StringOut screen;
    frame::Console console{in, screen, screen, false, true, 400};
    int status = frame::runTool(tool, {s.path(decode ? p.binary : p.info)}, console, &clock);
    const std::string& shown = screen.str();
    EXPECT_EQ(status, 0) << shown;
    const bool offered = editor && decode;
    const std::string key = "Press N to open " + p.info + " in Notepad.\n";
    const std::string watching = "Watching " + p.info + ": each save builds it again.\n" +
                                 (offered ? key : "") + "Press Enter to close this window.";
    EXPECT_EQ(countOf(shown, watching), offered ? 4u : 2u) << shown;
    EXPECT_EQ(countOf(shown, key), offered ? 4u : 0u) << shown;
    if (decode) {
      EXPECT_EQ(countOf(shown, std::string("Next: ") + (offered ? "press N to open " : "open ") +
                                   p.info + " in Notepad, edit it and save it"),
                1u)
          << shown;
    }
    EXPECT_EQ(countOf(shown, "12:00:02 " + p.info + " opened in Notepad\n"), offered ? 1u : 0u)
        << shown;
    EXPECT_EQ(countOf(shown, " opened in Notepad\n"), offered ? 2u : 0u) << shown;
    EXPECT_EQ(clock.edited, (offered ? std::vector<std::string>{s.path(p.info), s.path(p.info)}
                                     : std::vector<std::string>{}))
        << shown;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built(5));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, DecodeWindowTest, testing::ValuesIn(kWatched), ByName());

// A path on stdout in a window of its own breaks only after a separator,
// never at the space inside a folder's name, at any width.
TEST(WindowTest, APathBreaksOnlyAtASeparator) {
  Scratch s;
  s.makeFolder("My New folder");
  s.write("My New folder/t.sc_", kOneEntry);
  for (const char* name : {"t.sc_", "nosuch.sc_"}) {
    for (std::size_t width = 20; width <= 90; ++width) {
      std::string folder;
      Window w = inWindow(ostrel::tool(), s, {std::string("{S}My New folder/") + name}, "\n\n",
                          true, width, folder);
      SCOPED_TRACE(std::to_string(width) + ": " + w.screen);
      EXPECT_EQ(w.screen.find("My\n"), std::string::npos);
      EXPECT_EQ(w.screen.find("New\n"), std::string::npos);
      EXPECT_EQ(w.screen.find("'{S}"), std::string::npos);
    }
  }
}

#ifndef _WIN32
// A name may hold bytes that info text treats specially; the decoded text
// holds none of them, so it builds back to the same bytes.
TEST(DropTest, ANameWithControlCharactersDecodesToTextThatBuildsTheSameBytes) {
  for (const std::string& stem :
       {std::string("c\x1A"
                    "d"),
        std::string("c\rNUMBER OF CAMERAS"), std::string("c\rCamera 9"), std::string("e\nf")}) {
    for (const Dropped& p : kDropped) {
      SCOPED_TRACE(p.name);
      Scratch s;
      s.write(p.binaryOf(stem), p.bytes);
      RunResult decoded = s.run(p.exe, {p.binaryOf(stem)});
      ASSERT_EQ(decoded.status, 0) << decoded.err;
      std::string text = s.read(p.infoOf(stem));
      EXPECT_EQ(text.find_first_of(std::string("\x1A\0", 2)), std::string::npos);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\r'),
                std::count(text.begin(), text.end(), '\n'));
      RunResult built = s.run(p.exe, {p.infoOf(stem)});
      EXPECT_EQ(built.status, 0) << built.err;
      EXPECT_BYTES_EQ(s.read(p.binaryOf(stem)), p.bytes);
    }
  }
}

// No byte of a name reaches the console raw: not in the report, not in the
// line of a check, not in a message that quotes a name.
TEST(OutputTest, NamesWithControlBytesAreShownEscapedEverywhere) {
  const std::string stem = "a\x1b[2Jb";
  Scratch s;
  s.write(stem + ".sc_", kOneEntry);
  ASSERT_TRUE(s.symlink(stem + "/gone.scr", "l.scr"));
  s.write("l.sc_", kOneEntry);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--check", stem + ".sc_"}, {stem + ".sc_"}, {"l.sc_"}, {"--check", "l.sc_"}}) {
    RunResult r = s.run(kOstrel.exe, args);
    SCOPED_TRACE(r.out + r.err);
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos);
    }
    EXPECT_NE((r.out + r.err).find("a\\x1B[2"), std::string::npos);
  }
}

// Runs `exe` with its stdout redirected by the shell: `redirect` is
// "> /dev/full", ">&-" (closed), or "| true" (a pipe whose reader is gone
// by the time the program writes).
RunResult runWithStdout(const Scratch& s, const std::string& redirect, const std::string& exe,
                        const std::vector<std::string>& args) {
  // Through a pipe, the status is the program's, not that of `true`.
  std::string script =
      redirect == "| true"
          ? "( (sleep 0.2; exec \"$0\" \"$@\"); echo $? >status ) | true; exit $(cat status)"
          : "exec \"$0\" \"$@\" " + redirect;
  std::vector<std::string> shellArgs{"-c", script, exe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return s.run("/bin/sh", shellArgs);
}

// A run whose stdout cannot be written fails before it replaces anything:
// a report nobody saw is no success, and a script that trusts the status
// must find every file as it was.
TEST(OutputTest, AnOutputThatCannotBeWrittenFailsTheRunBeforeAnythingIsReplaced) {
  const std::string message =
      "cannot write to standard output (is the disk full, or the output closed?)\n";
  for (const std::string redirect : {"> /dev/full", ">&-", "| true"}) {
    SCOPED_TRACE(redirect);
    Scratch s;
    s.write("t.scr", kScr);
    s.write("t.sc_", kOneEntry);
    RunResult decoded = runWithStdout(s, redirect, kOstrel.exe, {"-o", "-", "t.scr"});
    EXPECT_EQ(decoded.status, 1);
    EXPECT_EQ(withoutNotes(decoded.err), "ostrel: error: " + message);
    RunResult built = runWithStdout(s, redirect, kOstrel.exe, {"t.sc_"});
    EXPECT_EQ(built.status, 1);  // not killed by SIGPIPE (141)
    EXPECT_EQ(withoutNotes(built.err), "ostrel: error: " + message);
    EXPECT_EQ(s.read("t.scr"), kScr);
    RunResult decodedToFile = runWithStdout(s, redirect, kOstrel.exe, {"-o", "new.sc_", "t.scr"});
    EXPECT_EQ(decodedToFile.status, 1);
    EXPECT_FALSE(s.exists("new.sc_"));
    // A warning is printed once, whatever fails after it.
    s.write("w.sc_", "no header here\n");
    RunResult checked = runWithStdout(s, redirect, kOstrel.exe, {"--check", "w.sc_"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err.find("warning"), checked.err.rfind("warning")) << checked.err;
    EXPECT_NE(checked.err.find(message), std::string::npos) << checked.err;

    s.write("t.cam", kCam);
    s.write("t.ca_", camCount("1") + camBlock(1));
    // --check prints while it holds the CAM file open: a closed stdout must
    // not become that file.
    RunResult camChecked = runWithStdout(s, redirect, kQuarvel.exe, {"--check", "t.ca_"});
    EXPECT_EQ(camChecked.status, 1);
    EXPECT_BYTES_EQ(s.read("t.cam"), kCam);
    RunResult rewritten = runWithStdout(s, redirect, kQuarvel.exe, {"t.ca_"});
    EXPECT_EQ(rewritten.status, 1);
    EXPECT_EQ(withoutNotes(rewritten.err), "quarvel: error: " + message);
    EXPECT_BYTES_EQ(s.read("t.cam"), kCam);
    std::vector<std::string> left = s.entries();
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& e) { return e.rfind(".oq-", 0) == 0; }),
              0);
  }
}
#endif

}  // namespace
