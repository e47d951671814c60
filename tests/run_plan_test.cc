// The plan of a run: which file each name makes a run read and write, over
// files laid out in a scratch folder, for every naming rule.
#include "frame/run/run_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace frame {
namespace {

using A = RunPlan::Action;
using M = Command::Mode;

// The rows below fill this by position, so a new field belongs at the end with a default, or every
// row shifts. A refused row can stop after its outcome. One that also needs a lay step has to
// spell out the fields between, with kConvert, empty names and false as fillers that no check
// reads.
struct PlanCase {
  std::string name;
  bool posixOnly;  // folders in other letter case, links: POSIX file systems
  bool quarvel;
  std::vector<std::string> files;  // laid out empty ("Tracks/" a folder)
  M mode;
  // Relative to the scratch folder, and spelled as the user would type it, so its letter case may
  // differ from that of the file laid out.
  std::string given;
  // Left empty, the command has no -o at all. A lone "-" reaches the command as it stands, while
  // other names are put under the scratch folder.
  std::optional<std::string> output;
  // The plan, or the refusal: "error: <message>" or "not found: <name>".
  std::string outcome;
  // From here on the fields count only where the outcome is "plan": a refusal throws before they
  // are compared.
  A action = A::kConvert;
  // The read and written names are relative to the scratch folder and carry the letter case found
  // on disk. The track is a bare name in lower case, cut at the first extension: Track7.SC_.sc_
  // gives track7. Where -o names a file to decode to, the track comes from that name: x.cam
  // decoded to new.ca_ gives new.
  std::string read = "", track = "", written = "";
  // Together these two decide which backups the test expects: both must be true for the old file
  // to be kept.
  bool writtenExists = false, mayReplace = false;
  // For what a list of names cannot lay out, such as links and pipes. An ASSERT that fails inside
  // it leaves only the lambda, so the test goes on to plan and may report a second failure after
  // the first.
  std::function<void(const Scratch&)> lay = nullptr;
  std::string compared = "";  // a compare: the binary file given
};

// The fixture holds nothing, since each case makes its own scratch folder. The plain TESTs further
// down share its name without a clash: GoogleTest registers the cases under the prefix given at
// their instantiation, as Plans/PlanTest.
class PlanTest : public testing::TestWithParam<PlanCase> {};

// Strips the scratch folder off a path the plan gives back.
std::string local(const Scratch& s, const std::string& path) {
  // The cases expect names with no slash in front, so this has to end in the separator.
  std::string top = s.path("");
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix. A path outside the folder comes back whole and shows up in the failure text, and
  // an empty path stays empty, as the cases without a written file expect.
  return path.rfind(top, 0) == 0 ? path.substr(top.size()) : path;
}

// Lays out the folder, plans once, and takes one of two ways: a plan is compared field by field,
// and a thrown Failure is turned into the text that the case gives as its outcome. A case that
// expects a refusal but gets a plan fails at the first comparison, against "plan".
TEST_P(PlanTest, NamesWhatTheRunReadsAndWrites) {
  const PlanCase& c = GetParam();
#ifdef _WIN32
  if (c.posixOnly) GTEST_SKIP() << "letter case of folders and links are the file system's here";
#endif
  Scratch s;
  for (const std::string& f : c.files) {
    // The part before the last slash is the folder to make: Tracks/Sub/t.sc_ needs Tracks/Sub, and
    // "Lvl/" needs Lvl. One case lists both Lvl/x.cam and "Lvl/", so making a folder that is there
    // already has to be harmless.
    std::size_t slash = f.rfind('/');
    if (slash != std::string::npos) s.makeFolder(f.substr(0, slash));
    // A name that ends in a slash was only a folder, so no file is written for it. Entries must
    // not be empty, since back() of an empty string is undefined.
    if (f.back() != '/') s.write(f, "x");
  }
  // Runs after the files are there, as a hard link cannot be made to a file that does not exist
  // yet, and before the plan looks at the folder.
  if (c.lay) c.lay(s);
  // The profile decides which names are the run's own: t.scr is decoded under ostrel, but refused
  // under quarvel with a hint to run the other program.
  const ToolProfile& profile = c.quarvel ? quarvel::profile() : ostrel::profile();
  std::optional<std::string> output;
  // Put through path(), the "-" would become a file of that name in the scratch folder instead of
  // standing for stdout.
  if (c.output) output = *c.output == "-" ? "-" : s.path(*c.output);
  // Declared outside the try so that the check at the end covers planned and refused cases alike.
  Warnings warnings;
  try {
    Command command;
    command.mode = c.mode;
    command.output = output;
    RunPlan plan = planRun(profile, command, s.path(c.given), warnings);
    EXPECT_EQ(c.outcome, "plan");
    EXPECT_EQ(plan.action, c.action);
    // The name as typed is kept beside the one found: for tracks/t.sc_ this stays in lower case
    // while the name to read becomes Tracks/t.sc_. That is why it is compared with the whole path
    // given.
    EXPECT_EQ(plan.names.named, s.path(c.given));
    EXPECT_EQ(local(s, plan.names.read), c.read);
    EXPECT_EQ(plan.names.track, c.track);
    EXPECT_EQ(local(s, plan.names.written), c.written);
    EXPECT_EQ(local(s, plan.names.compared), c.compared);
    // A compare expects true here although its written name is empty: t.scr beside T.sc_ writes
    // nothing, yet the info file a decode would have made is there.
    EXPECT_EQ(plan.targetExists, c.writtenExists);
    EXPECT_EQ(plan.mayReplace, c.mayReplace);
    // A file replaced is kept, unless the command says not to.
    bool kept = c.writtenExists && c.mayReplace;
    // The backup takes its name from the file as found on disk, so T.SCR is kept as T.SCR.bak.
    // Putting back t.scr.bak over an existing t.scr expects t.scr.bak here too, the same name the
    // run reads from.
    EXPECT_EQ(local(s, plan.backups.bak), kept ? c.written + ".bak" : "");
    // ... and as .orig, when there is none yet.
    bool origThere =
        std::find(c.files.begin(), c.files.end(), c.written + ".orig") != c.files.end();
    // Whether an .orig is there is judged from the case's file list alone, by exact spelling. A
    // case that expects a plan must therefore list its .orig in the letter case of the written
    // file, and not make it in its lay step.
    EXPECT_EQ(local(s, plan.backups.orig), kept && !origThere ? c.written + ".orig" : "");
    // The same command is planned a second time with backups turned off. No .bak may be named
    // then, even where the first plan had one.
    command.backup = false;
    EXPECT_EQ(planRun(profile, command, s.path(c.given), warnings).backups.bak, "");
  } catch (const Failure& f) {
    // A missing file is told by its name, so the file is compared with the scratch folder taken
    // off. Any other refusal is told by its message, and its file is printed only when that
    // differs.
    if (f.kind() == Failure::Kind::kNotFound) {
      EXPECT_EQ(c.outcome, "not found: " + local(s, f.where().file));
    } else {
      EXPECT_EQ(c.outcome, "error: " + f.where().message) << f.where().file;
    }
  }
  EXPECT_TRUE(warnings.empty());
}

// ASSERT_EQ needs a function that returns void. On Windows this makes nothing, so a case that
// calls it must be marked posixOnly. Opening a pipe to read normally blocks until a writer comes,
// so the plan has to tell its kind without opening it that way.
void makeFifo(const Scratch& s, const std::string& name) {
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(s.path(name).c_str(), 0644), 0);
#else
  (void)s, (void)name;
#endif
}

// The test body spells this word out itself, so the two must change together.
const std::string kPlan = "plan";
// Expected when a decode picks the name itself and t.sc_ is there already. An info file named
// after -o is another matter: the case with mine.sc_ gets a plan that may replace it.
const std::string kExists =
    "error: exists already, and a decode never replaces an info file: remove or rename it, or "
    "name another file with -o FILE (-o - shows the text here)";
// Shared by the cases where -o gives the same name, the same name in other letter case, and a hard
// link called copy.sc_. The last has a proper info file name, so comparing names would not catch
// it: the plan has to see that both are one file.
const std::string kSameFile =
    "error: is the file being decoded, which the text would replace: name a new file after -o, "
    "or leave -o out to write the text beside it";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Plans, PlanTest, testing::Values(
    // Conversions.
    PlanCase{"info_file", false, false, {"t.sc_"}, M::kConvert, "t.sc_", {}, kPlan,
             A::kConvert, "t.sc_", "t", "t.scr", false, true},
    PlanCase{"track_lower_cased_and_cut_at_the_first_extension", false, false, {"Track7.SC_.sc_"},
             M::kConvert, "Track7.SC_.sc_", {}, kPlan, A::kConvert, "Track7.SC_.sc_", "track7",
             "track7.scr", false, true},
    PlanCase{"output_in_other_letter_case_keeps_its_name", true, false, {"t.sc_", "T.SCR"},
             M::kConvert, "t.sc_", {}, kPlan, A::kConvert, "t.sc_", "t", "T.SCR", true, true},
    PlanCase{"new_output_in_a_folder_typed_in_other_letter_case", true, false, {"Tracks/t.sc_"},
             M::kConvert, "tracks/t.sc_", {}, kPlan, A::kConvert, "Tracks/t.sc_", "t",
             "Tracks/t.scr", false, true},
    PlanCase{"new_output_two_folders_deep", true, false, {"Tracks/Sub/t.sc_"}, M::kConvert,
             "tracks/sub/t.sc_", {}, kPlan, A::kConvert, "Tracks/Sub/t.sc_", "t",
             "Tracks/Sub/t.scr", false, true},
    PlanCase{"missing_info_file", false, false, {}, M::kConvert, "nosuch.sc_", {},
             "not found: nosuch.sc_"},
    PlanCase{"a_name_without_the_extension", false, false, {"track7.txt"}, M::kConvert,
             "track7.txt", {}, "error: the info file name must end in .sc_"},
    PlanCase{"quarvel_rewrites_the_cam_file_found", true, true, {"t.ca_", "T.CAM"}, M::kConvert,
             "t.ca_", {}, kPlan, A::kConvert, "t.ca_", "t", "T.CAM", true, true},
    PlanCase{"quarvel_needs_the_cam_file", false, true, {"New/t.ca_"}, M::kConvert,
             "New/t.ca_", {}, "not found: New/t.cam"},
    // ... in the folder where the info file was found: the note says where.
    PlanCase{"quarvel_needs_the_cam_file_in_the_folder_found", true, true, {"New/t.ca_"},
             M::kConvert, "new/T.CA_", {}, "not found: New/t.cam"},
    PlanCase{"output_linked_to_the_info_file", true, false, {"t.sc_"}, M::kConvert, "t.sc_", {},
             "error: is the file this run reads, under another name (a link?), so it is not "
             "replaced", A::kConvert, "", "", "", false, false,
             [](const Scratch& s) { ASSERT_TRUE(s.symlink("t.sc_", "t.scr")); }},
    // Checks.
    PlanCase{"check", true, false, {"Tracks/t.sc_"}, M::kCheck, "tracks/t.sc_", {}, kPlan,
             A::kCheck, "Tracks/t.sc_", "t", "Tracks/t.scr", false, true},
    // A check writes nothing: a binary file given is not decoded.
    PlanCase{"check_of_a_binary_file", false, false, {"t.scr"}, M::kCheck, "t.scr", {},
             "error: the info file name must end in .sc_"},
    PlanCase{"check_of_a_cam_file", false, true, {"t.cam"}, M::kCheck, "t.cam", {},
             "error: the info file name must end in .ca_"},
    // Binary files given: decoded.
    PlanCase{"dropped_binary_file", false, false, {"t.scr"}, M::kConvert, "t.scr", {}, kPlan,
             A::kDecode, "t.scr", "t", "t.sc_", false, false},
    PlanCase{"dropped_binary_file_in_a_folder_in_other_letter_case", true, true, {"Lvl/x.cam"},
             M::kConvert, "lvl/x.cam", {}, kPlan, A::kDecode, "Lvl/x.cam", "x", "Lvl/x.ca_",
             false, false},
    PlanCase{"dropped_binary_file_beside_its_info_file_is_compared", false, false,
             {"t.scr", "T.sc_"}, M::kConvert, "t.scr", {}, kPlan, A::kCompare, "T.sc_", "t", "",
             true, false, nullptr, "t.scr"},
    PlanCase{"decode_beside_an_info_file", false, false, {"t.scr", "t.sc_"}, M::kDecode, "t.scr",
             {}, kExists},
    PlanCase{"decode_any_name", false, false, {"T.SCR"}, M::kDecode, "T.SCR", {}, kPlan,
             A::kDecode, "T.SCR", "t", "t.sc_", false, false},
    PlanCase{"decode_to_a_file_named", true, true, {"Lvl/x.cam", "Lvl/"}, M::kDecode,
             "lvl/x.cam", "lvl/new.ca_", kPlan, A::kDecode, "Lvl/x.cam", "new", "Lvl/new.ca_",
             false, true},
    PlanCase{"decode_over_an_info_file_named", false, false, {"t.scr", "mine.sc_"}, M::kDecode,
             "t.scr", "mine.sc_", kPlan, A::kDecode, "t.scr", "mine", "mine.sc_", true, true},
    // Nor a new file named as a binary file or a backup of one: the text
    // would stand where binary data is looked for.
    PlanCase{"decode_to_a_new_file_named_like_a_binary_file", false, false, {"t.scr"},
             M::kDecode, "t.scr", "new.scr",
             "error: is an SCR file, which the text would replace: name an info file (.sc_) "
             "after -o"},
    PlanCase{"decode_to_a_new_file_named_like_a_backup", false, false, {"t.scr"}, M::kDecode,
             "t.scr", "New.Cam.Orig",
             "error: is a CAM file kept as a backup, which the text would replace: name an info "
             "file (.sc_) after -o"},
    PlanCase{"decode_of_a_folder", false, false, {"d/t.scr"}, M::kDecode, "d", {},
             "error: is a folder: --decode takes a file, not the files in a folder"},
    PlanCase{"decode_of_the_other_programs_info_file", false, false, {"t.ca_"}, M::kDecode,
             "t.ca_", {}, "error: is a CAM info file, which quarvel reads: run quarvel on it"},
    PlanCase{"decode_of_the_other_programs_binary_file", false, true, {"t.scr"}, M::kDecode,
             "t.scr", "-",
             "error: is an SCR file, which ostrel writes and decodes: run ostrel on it"},
    PlanCase{"decode_to_stdout", false, false, {"t.scr", "t.sc_"}, M::kDecode, "t.scr", "-",
             kPlan, A::kDecodeToStdout, "t.scr", "t", "", false, false},
    PlanCase{"decode_to_stdout_of_a_missing_file", false, false, {}, M::kDecode, "missing.scr",
             "-", "not found: missing.scr"},
    PlanCase{"decode_of_a_missing_file", false, true, {}, M::kConvert, "lvl/x.cam", {},
             "not found: lvl/x.cam"},
    // -o never names the file decoded, nor a binary file.
    PlanCase{"o_names_the_file_decoded", false, true, {"t.cam"}, M::kDecode, "t.cam", "t.cam",
             kSameFile},
    PlanCase{"o_names_the_file_decoded_in_other_letter_case", true, false, {"s2.scr"},
             M::kConvert, "s2.scr", "S2.SCR", kSameFile},
    PlanCase{"o_names_a_hard_link_of_the_file_decoded", true, false, {"s.scr"}, M::kDecode,
             "s.scr", "copy.sc_", kSameFile, A::kConvert, "", "", "", false, false,
             [](const Scratch& s) { ASSERT_TRUE(s.hardLink("s.scr", "copy.sc_")); }},
    PlanCase{"o_names_another_cam_file", false, true, {"t.cam", "other.cam"}, M::kDecode,
             "t.cam", "other.cam",
             "error: is a CAM file, which the text would replace: name an info file (.ca_) "
             "after -o"},
    PlanCase{"o_names_an_scr_file_of_the_other_program", false, true, {"t.cam", "x.scr"},
             M::kDecode, "t.cam", "x.scr",
             "error: is an SCR file, which the text would replace: name an info file (.ca_) "
             "after -o"},
    PlanCase{"o_names_a_link_to_a_cam_file", true, true, {"t.cam", "other.cam"}, M::kDecode,
             "t.cam", "notes.ca_",
             "error: is a CAM file, which the text would replace: name an info file (.ca_) "
             "after -o", A::kConvert, "", "", "", false, false,
             [](const Scratch& s) { ASSERT_TRUE(s.symlink("other.cam", "notes.ca_")); }},
    PlanCase{"o_with_a_conversion", false, false, {"t.sc_"}, M::kConvert, "t.sc_", "x.sc_",
             "error: -o names the file that --decode writes; 'ostrel --help' lists the options"},
    // A backup given: put back.
    PlanCase{"backup", false, false, {"t.scr", "t.scr.bak"}, M::kConvert, "t.scr.bak", {}, kPlan,
             A::kRestore, "t.scr.bak", "t", "t.scr", true, true},
    PlanCase{"orig_in_other_letter_case", true, false, {"T7.SCR", "T7.SCR.orig"}, M::kConvert,
             "t7.scr.ORIG", {}, kPlan, A::kRestore, "T7.SCR.orig", "t7", "T7.SCR", true, true},
    PlanCase{"backup_of_a_file_gone", false, true, {"x.cam.orig"}, M::kConvert, "x.cam.orig", {},
             kPlan, A::kRestore, "x.cam.orig", "x", "x.cam", false, true},
    PlanCase{"check_of_a_backup", false, true, {"t.cam", "t.cam.bak"}, M::kCheck, "t.cam.bak",
             {}, kPlan, A::kCheckRestore, "t.cam.bak", "t", "t.cam", true, true},
    // A file gone, made anew: its name part in lower case.
    PlanCase{"backup_in_upper_case_of_a_file_gone", false, true, {"X.CAM.ORIG"}, M::kConvert,
             "X.CAM.ORIG", {}, kPlan, A::kRestore, "X.CAM.ORIG", "x", "x.cam", false, true},
    // --decode of a backup decodes it: nothing is put back.
    PlanCase{"decode_of_a_backup", false, false, {"t.scr", "t.scr.bak"}, M::kDecode, "t.scr.bak",
             {}, kPlan, A::kDecode, "t.scr.bak", "t", "t.sc_", false, false},
    // A backup that is no file is refused as the file the user named.
    PlanCase{"backup_that_is_a_folder", false, false, {"t.scr", "t.scr.orig/"}, M::kConvert,
             "t.scr.orig", {}, "error: is a folder, so nothing is put back from it"},
    PlanCase{"backup_that_is_a_pipe", true, true, {"t.cam"}, M::kCheck, "t.cam.orig", {},
             "error: is not a regular file (a device, a pipe or a socket?), so nothing is put "
             "back from it", A::kConvert, "", "", "", false, false,
             [](const Scratch& s) { makeFifo(s, "t.cam.orig"); }},
    // The backups of the file replaced: one in the way stops the run.
    PlanCase{"bak_that_is_a_pipe", true, false, {"t.sc_", "t.scr"}, M::kConvert, "t.sc_", {},
             "error: cannot keep the old file as t.scr.bak, which is not a file, so it is not "
             "replaced; --no-backup replaces it without keeping it", A::kConvert, "", "", "",
             false, false, [](const Scratch& s) { makeFifo(s, "t.scr.bak"); }},
    PlanCase{"orig_that_is_a_link_elsewhere", true, true, {"t.ca_", "t.cam", "old/t.cam"},
             M::kCheck, "t.ca_", {},
             "error: cannot keep the old file as t.cam.orig, which is a symbolic link, so it is "
             "not replaced; --no-backup replaces it without keeping it", A::kConvert, "", "", "",
             false, false, [](const Scratch& s) { ASSERT_TRUE(s.symlink("old/t.cam", "t.cam.orig")); }},
    PlanCase{"a_backup_named_for_no_file", false, false, {".scr.bak"}, M::kConvert, ".scr.bak",
             {}, "error: the info file name must end in .sc_"},
    PlanCase{"o_with_a_backup", false, false, {"t.scr.bak"}, M::kConvert, "t.scr.bak", "x.sc_",
             "error: -o names the file that --decode writes; 'ostrel --help' lists the options"},
    PlanCase{"other_programs_backup", false, true, {"t.scr.orig"}, M::kConvert, "t.scr.orig", {},
             "error: is a backup of an SCR file, which ostrel puts back: run ostrel on it"},
    // The other program's files.
    PlanCase{"other_programs_info_file", false, false, {}, M::kConvert, "t.ca_", {},
             "error: is a CAM info file, which quarvel reads: run quarvel on it"},
    PlanCase{"other_programs_info_file_with_more_behind", false, false, {}, M::kConvert,
             "t.ca_old", {}, "error: is a CAM info file, which quarvel reads: run quarvel on it"},
    PlanCase{"other_programs_binary_file", false, true, {}, M::kCheck, "T.SCR", {},
             "error: is an SCR file, which ostrel writes and decodes: run ostrel on it"}),
    ByName());
// clang-format on

// A name longer than a file system takes is refused as such, wherever it
// stands: the system's ENAMETOOLONG is no file that is missing.
TEST(PlanTest, ANameTooLongForTheSystemIsNotAFileNotFound) {
  Scratch s;
  // The row that decodes needs this file to exist, so that the only thing wrong with it is the
  // long name after -o.
  s.write("t.scr", "x");
  s.write("t.sc_", "x");
  const std::string stem(296, 'n');  // with an extension, 300 characters
  struct Given {
    M mode;
    std::string name;
    std::optional<std::string> output;
  };
  // The long name stands in turn as an info file to convert, one to check, a binary file to
  // decode, the file after -o, and a folder in the middle of a path. Each tail added to the stem,
  // "dirs" included, has four characters, so one message with 300 in it fits them all.
  for (const Given& g :
       {Given{M::kConvert, stem + ".sc_", {}}, Given{M::kCheck, stem + ".sc_", {}},
        Given{M::kConvert, stem + ".scr", {}}, Given{M::kDecode, "t.scr", stem + ".sc_"},
        Given{M::kConvert, stem + "dirs/t.sc_", {}}}) {
    SCOPED_TRACE(g.name + (g.output ? " -o " + *g.output : ""));
    Command command;
    command.mode = g.mode;
    if (g.output) command.output = s.path(*g.output);
    Warnings warnings;
    try {
      planRun(ostrel::profile(), command, s.path(g.name), warnings);
      // Reached only when planRun did not throw. It records the failure and lets the loop go on to
      // the remaining names.
      ADD_FAILURE() << "planned";
    } catch (const Failure& f) {
      EXPECT_NE(f.kind(), Failure::Kind::kNotFound);
      EXPECT_EQ(f.where().message,
                "a name in this path is too long for the system (300 characters; most file "
                "systems take 255 at most)");
    }
  }
}

// Each plan looks at the folder as it is when it is made, not as an
// earlier plan of the run saw it: a backup that a build made since, in
// other letter case, is the one the next build keeps the file as.
TEST(PlanTest, EachPlanSeesTheFolderAsItIsThen) {
#ifdef _WIN32
  GTEST_SKIP() << "letter case of names is the file system's here";
#endif
  Scratch s;
  s.write("t.sc_", "x");
  s.write("t.scr", "x");
  Command command;
  command.mode = M::kConvert;
  Warnings warnings;
  // With no backup in the folder yet, the name is made from that of the file to be replaced.
  EXPECT_EQ(planRun(ostrel::profile(), command, s.path("t.sc_"), warnings).backups.bak,
            s.path("t.scr.bak"));
  // Both backups appear between the two plans, in capitals, so a listing kept from the first plan
  // would miss them.
  s.write("T.SCR.BAK", "x");
  s.write("T.SCR.ORIG", "x");
  RunPlan again = planRun(ostrel::profile(), command, s.path("t.sc_"), warnings);
  // The backup found is used again under its own spelling; planning t.scr.bak here would leave two
  // .bak files that differ only in letter case.
  EXPECT_EQ(again.backups.bak, s.path("T.SCR.BAK"));
  // An .orig in any letter case counts as there, and it is kept as it is, so no new one is
  // planned.
  EXPECT_EQ(again.backups.orig, "");
  EXPECT_TRUE(warnings.empty());
}

// A name typed at the prompt is planned as one on the command line: the
// converter gets the same plan.
TEST(PlanTest, ANameTypedAtThePromptIsPlannedAsOneGiven) {
#ifdef _WIN32
  GTEST_SKIP() << "letter case of folders is the file system's here";
#endif
  Scratch s;
  s.makeFolder("Tracks");
  // The real converter runs in this test, so the file needs text it can build from, not the "x"
  // that is enough for a plan.
  s.write("Tracks/t.sc_", kOneEntry);
  // The quotes are part of the typed line and the prompt has to take them off. The folder is typed
  // in lower case, so the plan must also find Tracks.
  StringIn in("\"" + s.path("tracks/t.sc_") + "\"\n");
  StringOut out, err;
  Console console{in, out, err, false};
  // Stays empty if the converter is never called, which the ASSERT below reports before the plan
  // is read.
  std::optional<RunPlan> seen;
  // The wrapper copies the plan and then hands it to the real converter, so the test sees both
  // what was planned and what was written. It captures by reference, so the variable must outlive
  // the run.
  Tool tool{ostrel::profile(),
            [&](const RunPlan& plan, Warnings& w) {
              seen = plan;
              return ostrel::convertScr(plan, w);
            },
            nullptr, nullptr, nullptr};
  // No arguments are given, so the name can come only from the prompt's input.
  EXPECT_EQ(runTool(tool, {}, console), 0) << err.str();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->names.written, s.path("Tracks/t.scr"));
  // Where letter case counts, the file is found here only if the converter wrote into the folder
  // on disk and not into one spelled as typed.
  EXPECT_TRUE(s.exists("Tracks/t.scr"));
}

}  // namespace
}  // namespace frame
