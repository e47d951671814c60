// The file a run replaces or creates, end to end, for both programs alike:
// its mode, links to it, a read-only one, names in other letter case, long
// names and paths, and a folder that may not be written.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <tuple>

#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Runs both programs on folders laid out in a scratch place and checks the file that the run
// replaces, creates or refuses to touch. A row of the table gives the layout, the status and
// stderr expected and a look at the folder afterwards; OfEachProgram takes it through these in
// that order, with a --check run ahead of an encode. A row has one err text for both programs, so
// a message that holds a program's own file name is left as "-", and tests further down pin the
// read-only and the letter-case wording. Those tests lay out their own Scratch and do not use the
// table.
struct TargetCase {
  // Becomes part of the test's name, so it is made of letters, digits and underscores and must
  // differ from the other rows' names.
  const char* name;
  // Set for modes and links, and also where two names must differ in letter case alone, which a
  // folder on Windows does not hold by default.
  bool posixOnly;
  // Lays out the folder for program `p` and returns the arguments.
  std::function<std::vector<std::string>(const Scratch&, const Program&)> lay;
  // Expected of the --check run as well as of the real one, so a row cannot describe an input that
  // one of them refuses and the other takes.
  int status;
  std::string err;  // stderr, behind "program:"; "" for none, "-" not checked here
  // Called even when the status or stderr was wrong, since those are EXPECTs that let the test go
  // on.
  std::function<void(const Scratch&, const Program&)> check;
};

// Each case runs once for each program.
class TargetTest : public testing::TestWithParam<std::tuple<TargetCase, const Program*>> {};

TEST_P(TargetTest, OfEachProgram) {
  const TargetCase& c = std::get<0>(GetParam());
#ifdef _WIN32
  if (c.posixOnly) GTEST_SKIP() << "POSIX modes and links";
#endif
  const Program* p = std::get<1>(GetParam());
  Scratch s;
  // The layout may be made three times for one row: here, in the folder for --check, and here
  // again after a refusal. So it must depend on its arguments alone and bear being repeated over
  // its own result.
  std::vector<std::string> args = c.lay(s, *p);
  // --check foresees the run: the same refusal or none, and it writes
  // nothing.
  if (args[0].find(p->info) != std::string::npos) {
    // A folder of its own, laid out alike, so that a file written by --check shows against
    // `before` and cannot change what the real run finds.
    Scratch checked;
    std::vector<std::string> checkArgs = c.lay(checked, *p);
    checkArgs.insert(checkArgs.begin(), "--check");
    std::vector<std::string> before = checked.entries();
    RunResult cr = checked.run(p->exe, checkArgs, "", 027);
    EXPECT_EQ(checked.entries(), before);
    EXPECT_EQ(cr.status, c.status) << cr.err;
    // A refusal has a message to compare. The real run is made now, and its message must stand
    // somewhere in what --check printed, which may hold more. That run used up the layout, hence
    // the second call of lay.
    if (c.status == 1) {
      EXPECT_NE(withoutNotes(cr.err).find(withoutNotes(s.run(p->exe, args, "", 027).err)),
                std::string::npos)
          << cr.err;
      args = c.lay(s, *p);  // as it was before that run
    }
  }
  RunResult r = s.run(p->exe, args, "", 027);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.err != "-") {
    // A row's err starts right behind the colon: ":t.x: error" would be wrong for it, "t.x: error"
    // right. An empty err stands for no stderr at all, without even the program's name.
    EXPECT_EQ(withoutNotes(r.err), c.err.empty() ? "" : std::string(p->name) + ":" + c.err)
        << r.err;
  }
  c.check(s, *p);
}

// The info file beside the old output file.
std::vector<std::string> plain(const Scratch& s, const Program& p) {
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  return {p.info};
}

// Uses lstat, which looks at the link itself; stat would follow it and report the file it leads
// to. A missing name gives false, as does any name on Windows, where the one case that asks is
// skipped.
bool isLink(const Scratch& s, const std::string& name) {
#ifndef _WIN32
  struct stat st;
  return ::lstat(s.path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
#else
  (void)s, (void)name;
  return false;
#endif
}

// 246 and an extension of 4 make 250, and ".orig" brings the backup's name to 255, the longest
// that common file systems take. A temporary such as ".oq-new-0a1b2c3d.NAME.tmp" would need 17 +
// 250 + 4 = 271, so this length also tries names that cannot be built by adding to the whole name.
const std::string k250 = std::string(246, 'a');

// Works on its own copy of the name. The cast to unsigned char is needed because toupper is
// undefined for a negative char; dots and underscores stay as they are, so "t.sc_" gives "T.SC_".
std::string upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}  // with the extension, 250 characters

// Combine pairs each row with each program, so a new row is run for both and has to hold for both.
INSTANTIATE_TEST_SUITE_P(
    Targets, TargetTest,
    testing::Combine(
        testing::Values(
            TargetCase{"a_replaced_file_keeps_its_mode", true,
                       [](const Scratch& s, const Program& p) {
                         auto args = plain(s, p);
                         // 0600 differs from the 0640 that a new file gets under the run's umask
                         // of 027, so the mode found afterwards can only have been carried over
                         // from the old file.
                         EXPECT_TRUE(s.setMode(p.binary, 0600));
                         return args;
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_EQ(s.mode(p.binary), 0600u);
                         EXPECT_EQ(s.mode(p.binary + ".bak"), 0600u);
                         EXPECT_BYTES_EQ(s.read(p.binary), p.built);
                       }},
            // A decode makes a new info file: the mode of any new file.
            TargetCase{
                "a_new_file_gets_the_mode_of_the_umask", true,
                [](const Scratch& s, const Program& p) {
                  // The info file is absent, so the decode creates it: 0666 without the bits of
                  // umask 027 is 0640.
                  s.write(p.binary, p.built);
                  return std::vector<std::string>{p.binary};
                },
                0, "",
                [](const Scratch& s, const Program& p) { EXPECT_EQ(s.mode(p.info), 0640u); }},
            TargetCase{"a_read_only_file_is_refused", true,
                       [](const Scratch& s, const Program& p) {
                         auto args = plain(s, p);
                         // A replacement by rename asks for write permission on the folder, not on
                         // the file, so the system alone would not stop it. Root is not skipped
                         // here either: the refusal has to come from looking at the mode.
                         EXPECT_TRUE(s.setMode(p.binary, 0444));
                         return args;
                       },
                       1, "-",  // ReadOnlyMessage below
                       [](const Scratch& s, const Program& p) {
                         EXPECT_BYTES_EQ(s.read(p.binary), p.old);
                         EXPECT_EQ(s.mode(p.binary), 0444u);
                         // The info file and the old output: no backup and no temporary was left
                         // by the refused run.
                         EXPECT_EQ(s.entries().size(), 2u);
                       }},
            TargetCase{"a_link_is_followed_and_stays_a_link", true,
                       [](const Scratch& s, const Program& p) {
                         s.makeFolder("game");
                         s.makeFolder("track");
                         s.write("game/" + p.binary, p.old);
                         s.write("track/" + p.info, p.infoText);
                         // The target of a relative link is read from the folder that holds the
                         // link, so "../game/" leads from track/ to its neighbour.
                         EXPECT_TRUE(s.symlink("../game/" + p.binary, "track/" + p.binary));
                         return std::vector<std::string>{"track/" + p.info};
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         // Renaming a new file onto the link's own name would put a plain file in
                         // its place and leave the one in game/ old.
                         EXPECT_TRUE(isLink(s, "track/" + p.binary));
                         EXPECT_BYTES_EQ(s.read("game/" + p.binary), p.built);
                         // The backups stand beside the file the link leads to, and no
                         // temporary is left there.
                         EXPECT_EQ(s.entries("game"),
                                   (std::vector<std::string>{p.binary, p.binary + ".bak",
                                                             p.binary + ".orig"}));
                         EXPECT_BYTES_EQ(s.read("game/" + p.binary + ".bak"), p.old);
                       }},
            TargetCase{"a_target_name_of_250_characters", false,
                       [](const Scratch& s, const Program& p) {
                         s.write(p.infoOf(k250), p.infoText);
                         s.write(p.binaryOf(k250), p.old);
                         return std::vector<std::string>{p.infoOf(k250)};
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_BYTES_EQ(s.read(p.binaryOf(k250)), p.built);
                         EXPECT_EQ(s.entries().size(), 4u);  // with its .bak and .orig
                       }},
            TargetCase{"folders_in_other_letter_case", false,
                       [](const Scratch& s, const Program& p) {
                         s.makeFolder("Tracks");
                         s.makeFolder("Tracks/Seven");
                         s.write("Tracks/Seven/" + p.info, p.infoText);
                         s.write("Tracks/Seven/" + p.binary, p.old);
                         return std::vector<std::string>{"TRACKS/seven/" + p.info};
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_BYTES_EQ(s.read("Tracks/Seven/" + p.binary), p.built);
                         // A folder made under the name as typed would stand here as a second
                         // entry, "TRACKS".
                         EXPECT_EQ(s.entries(), std::vector<std::string>{"Tracks"});
                       }},
            TargetCase{"an_output_in_other_letter_case_keeps_its_name", false,
                       [](const Scratch& s, const Program& p) {
                         s.write(p.info, p.infoText);
                         s.write(upper(p.binary), p.old);
                         // The info file exists in small letters and the output in capitals, so
                         // both names have to be found by a match that ignores case.
                         return std::vector<std::string>{upper(p.info)};  // the info file too
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         // The old file's spelling is kept for the output. In the list below,
                         // capitals come first because 'T' (84) sorts before 't' (116).
                         EXPECT_BYTES_EQ(s.read(upper(p.binary)), p.built);
                         // Its backups are named after it.
                         EXPECT_EQ(s.entries(), (std::vector<std::string>{
                                                    upper(p.binary), upper(p.binary) + ".bak",
                                                    upper(p.binary) + ".orig", p.info}));
                       }},
            TargetCase{"several_in_other_letter_case_change_nothing", true,
                       [](const Scratch& s, const Program& p) {
                         s.write(p.info, p.infoText);
                         s.write(upper(p.binary), "one");
                         // For t.scr the two are "T.SCR" and "T.scr": both match in other letter
                         // case and neither exactly, so there is no ground to pick one.
                         s.write(upper(p.binary).substr(0, 2) + p.binary.substr(2), "two");
                         return std::vector<std::string>{p.info};
                       },
                       1, "-",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_EQ(s.read(upper(p.binary)), "one");
                         EXPECT_EQ(s.read(upper(p.binary).substr(0, 2) + p.binary.substr(2)),
                                   "two");
                         // The info file and the two candidates; a third spelling, made as a new
                         // output, would be a fourth entry.
                         EXPECT_EQ(s.entries().size(), 3u);
                       }},
            TargetCase{"a_folder_of_the_outputs_name_is_refused", false,
                       [](const Scratch& s, const Program& p) {
                         s.write(p.info, p.infoText);
                         // The folder is not empty, so that its content can show afterwards that
                         // it was neither removed nor moved aside.
                         s.makeFolder(p.binary + "/inside");
                         return std::vector<std::string>{p.info};
                       },
                       1, "-",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
                         EXPECT_EQ(s.entries(p.binary), std::vector<std::string>{"inside"});
                       }},
            // A new file goes into the folder found for the name typed.
            TargetCase{"a_new_file_in_a_folder_typed_in_other_letter_case", true,
                       [](const Scratch& s, const Program& p) {
                         s.makeFolder("Tracks/Sub");
                         s.write("Tracks/Sub/" + p.info, p.infoText);
                         // quarvel takes the tail of its new file from the old CAM file and so
                         // must find one; for ostrel the output is really new. The addresses can
                         // be compared because the parameter points at the program object itself.
                         if (&p == &kQuarvel) s.write("Tracks/Sub/" + p.binary, p.old);
                         return std::vector<std::string>{"tracks/sub/" + p.info};
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_BYTES_EQ(s.read("Tracks/Sub/" + p.binary), p.built);
                         EXPECT_EQ(s.entries(), std::vector<std::string>{"Tracks"});
                       }},
            TargetCase{"a_decode_in_a_folder_typed_in_other_letter_case", true,
                       [](const Scratch& s, const Program& p) {
                         s.makeFolder("Lvl");
                         s.write("Lvl/" + p.binary, p.built);
                         return std::vector<std::string>{"lvl/" + p.binary};
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_TRUE(s.exists("Lvl/" + p.info));
                         // The info file went beside the binary in "Lvl"; the folder typed, "lvl",
                         // does not exist on a file system that tells case apart.
                         EXPECT_EQ(s.entries("Lvl").size(), 2u);
                       }},
            TargetCase{"the_exact_name_wins_over_other_letter_case", true,
                       [](const Scratch& s, const Program& p) {
                         auto args = plain(s, p);
                         std::string upper = p.binary;
                         for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
                         // Here a second spelling is no ambiguity, unlike the case of several
                         // above, because the name typed exists exactly.
                         s.write(upper, "other");
                         return args;
                       },
                       0, "",
                       [](const Scratch& s, const Program& p) {
                         EXPECT_BYTES_EQ(s.read(p.binary), p.built);
                         std::string upper = p.binary;
                         for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
                         // The file in capitals is another file and keeps its content.
                         EXPECT_EQ(s.read(upper), "other");
                       }}),
        testing::ValuesIn(kBothPrograms)),
    [](const testing::TestParamInfo<std::tuple<TargetCase, const Program*>>& p) {
      // Gives names such as a_read_only_file_is_refused_ostrel, which can be used to pick one row
      // and one program in a filter.
      return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param)->name;
    });

#ifndef _WIN32
// Each test of this suite runs once for each program (named in ctest).
class TargetProgramTest : public testing::TestWithParam<const Program*> {};

TEST_P(TargetProgramTest, ReadOnlyMessage) {
  const Program* p = GetParam();
  Scratch s;
  plain(s, *p);
  ASSERT_TRUE(s.setMode(p->binary, 0444));
  RunResult r = s.run(p->exe, {p->info});
  // The whole text is compared, so a change of wording in the program has to be made here too.
  EXPECT_EQ(withoutNotes(r.err),
            std::string(p->name) + ":" + p->binary +
                ": error: is read-only, so it is not replaced: make it writable (chmod u+w) "
                "if it should be\n");
}

TEST_P(TargetProgramTest, SeveralInOtherLetterCaseAreNamed) {
  const Program* p = GetParam();
  Scratch s;
  s.write(p->info, p->infoText);
  s.write(upper(p->binary), "one");
  // Its "T." and the small rest, "T.scr" beside "T.SCR", are listed in byte order in the message:
  // 'S' (83) comes before 's' (115).
  s.write("T." + p->binary.substr(2), "two");
  RunResult r = s.run(p->exe, {p->info});
  EXPECT_EQ(withoutNotes(r.err),
            std::string(p->name) + ":t." + p->binary.substr(2) +
                ": error: several files match this name in other letter case ('" +
                upper(p->binary) + "', 'T." + p->binary.substr(2) + "'); keep only one\n");
}

// The match in other letter case holds for the folders on the way as well as for the last name.
// TRACKS is made second but named first, so the order is that of the names and not of their
// making.
TEST(TargetTest, SeveralFoldersInOtherLetterCaseAreNamed) {
  Scratch s;
  s.makeFolder("Tracks");
  s.makeFolder("TRACKS");
  s.write("Tracks/t.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {"tracks/t.sc_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      withoutNotes(r.err),
      "ostrel:tracks/t.sc_: error: several files match this name in other letter case ('TRACKS', "
      "'Tracks'); keep only one\n");
  // The refusal came before any output was written into one of the two folders.
  EXPECT_EQ(s.entries("Tracks"), std::vector<std::string>{"t.sc_"});
}

TEST(TargetTest, ALinkThatPointsNowhereIsNamed) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  // The link leads out of the scratch folder to a place where nothing is made. The message must
  // name the link and its target, not report a missing t.scr, since the link itself is there.
  ASSERT_TRUE(s.symlink("../game/t.scr", "t.scr"));
  RunResult r = s.run(kOstrel.exe, {"t.sc_"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withoutNotes(r.err),
            "ostrel:t.scr: error: is a symbolic link to '../game/t.scr', which does not exist\n");
  // Can follow in the same folder because the refused run left the link as it was.
  RunResult checked = s.run(kOstrel.exe, {"--check", "t.sc_"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, withoutNotes(r.err));
  // Links in a circle never end at a file.
  ASSERT_EQ(::unlink(s.path("t.scr").c_str()), 0);
  // t.scr leads to u.scr and that one back to t.scr, so following them has to stop at a count; 40
  // is also where Linux gives up.
  ASSERT_TRUE(s.symlink("u.scr", "t.scr"));
  ASSERT_TRUE(s.symlink("t.scr", "u.scr"));
  RunResult circle = s.run(kOstrel.exe, {"t.sc_"});
  EXPECT_EQ(circle.status, 1);
  EXPECT_EQ(withoutNotes(circle.err),
            "ostrel:t.scr: error: is a chain of more than 40 symbolic links\n");
}

TEST_P(TargetProgramTest, AFolderThatMayNotBeWrittenIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  const Program* p = GetParam();
  Scratch s;
  s.makeFolder("ro");
  s.write("ro/" + p->info, p->infoText);
  s.write("ro/" + p->binary, p->old);
  // Without write permission on the folder no entry can be created in it, although the old output
  // in it may itself be written.
  ASSERT_TRUE(s.setMode("ro", 0555));
  RunResult r = s.run(p->exe, {"ro/" + p->info});
  RunResult checked = s.run(p->exe, {"--check", "ro/" + p->info});
  // Given back before the results are looked at, so that the scratch folder can be removed
  // whatever they are.
  ASSERT_TRUE(s.setMode("ro", 0755));
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, withoutNotes(r.err));
  EXPECT_EQ(r.status, 1);
  // The folder is named as the place of the error, since the output file is not what has to be
  // changed.
  EXPECT_EQ(withoutNotes(r.err), std::string(p->name) + ":ro/: error: cannot create " + p->binary +
                                     " in this folder: permission denied\n");
}

TEST(TargetTest, APathBeyondTheSystemLimitIsSaidToBeTooLong) {
  Scratch s;
  // 21 folders of 240 characters: every part legal, the whole beyond 4096.
  std::string relative;
  // The folders are made one inside the other from an open descriptor, because a single call with
  // the whole path would fail at the limit that is being tested.
  int dir = ::open(s.path("").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < 21; ++i) {
    // 239 and one letter make 240, below the usual 255 for one name; the letters run from 'a' to
    // 'u'.
    std::string part = std::string(239, 'd') + static_cast<char>('a' + i);
    ASSERT_EQ(::mkdirat(dir, part.c_str(), 0755), 0);
    // The next folder is opened before the current one is closed, since its name is looked up from
    // that descriptor.
    int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    ASSERT_GE(next, 0);
    dir = next;
    // Adds 241 characters with the slash: 21 * 241 = 5061, and "t.sc_" brings the path to the 5066
    // in the message below.
    relative += part + "/";
  }
  int info = ::openat(dir, "t.sc_", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(info, 0);
  ASSERT_EQ(::write(info, kOneEntry.data(), kOneEntry.size()),
            static_cast<ssize_t>(kOneEntry.size()));
  ::close(info);
  ::close(dir);
  RunResult r = s.run(kOstrel.exe, {relative + "t.sc_"});
  EXPECT_EQ(r.status, 1);
  // The file does exist, so being told that it cannot be found would mislead the user.
  EXPECT_EQ(r.out.find("I can't find"), std::string::npos);
  EXPECT_NE(r.err.find(": this path is too long for the system (5066 characters)"),
            std::string::npos)
      << r.err.substr(r.err.size() - 100);
  // The scratch folder's own clean-up cannot reach that deep either.
  std::string cmd = "rm -rf '" + s.path("") + "'/d*";
  // The star stands outside the quotes so that the shell expands it; it finds the top folder,
  // whose name starts with 'd', and rm goes down from there.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// ProgramName makes the end of the test's name from the program, so that a failure tells which one
// it was.
INSTANTIATE_TEST_SUITE_P(Programs, TargetProgramTest, testing::ValuesIn(kBothPrograms),
                         ProgramName());
#endif

}  // namespace
