// What a build changes in the file it replaces: the lines both programs
// print, over binary files built in memory.
#include <gtest/gtest.h>

#include <fstream>

#include "frame/base/diagnostic.h"
#include "frame/binary/change_list.h"
#include "frame/files/fault_injection.h"
#include "ostrel/ostrel_tool.h"
#include "ostrel/scr_changes.h"
#include "quarvel/cam_changes.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"

namespace {

using Lines = std::vector<std::string>;

struct ScrChangeCase {
  std::string name;
  std::vector<long long> before, after;
  Lines lines;
};

class ScrChangesTest : public testing::TestWithParam<ScrChangeCase> {};

TEST_P(ScrChangesTest, SaysWhatChangedInTheTermsOfTheInfoFile) {
  const ScrChangeCase& c = GetParam();
  frame::ChangeList list = ostrel::scrChanges(le32(c.before), le32(c.after), "t.scr");
  EXPECT_EQ(list.shown(), c.lines);
  // "The same" is told by the bytes, whatever the list found words for.
  EXPECT_EQ(list.same(), c.before == c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Scr, ScrChangesTest,
    testing::Values(
        ScrChangeCase{"unchanged", {1, 1, 1, 2, 3, 4}, {1, 1, 1, 2, 3, 4}, {}},
        ScrChangeCase{"a_field",
                      {1, 1, 1, 2, 4500, 4},
                      {1, 1, 1, 2, 4600, 4},
                      {"view 1, entry 1, field 3: 4500 -> 4600"}},
        ScrChangeCase{"an_entry_added",
                      {1, 1, 1, 2, 3, 4},
                      {1, 2, 1, 2, 3, 4, 5, 6, 7, 8},
                      {"view 1: 1 -> 2 entries", "view 1, entry 2: added"}},
        ScrChangeCase{"two_entries_swapped",
                      {1, 2, 1, 2, 3, 4, 5, 6, 7, 8},
                      {1, 2, 5, 6, 7, 8, 1, 2, 3, 4},
                      {"view 1, entry 1, field 1: 1 -> 5", "view 1, entry 1, field 2: 2 -> 6",
                       "view 1, entry 1, field 3: 3 -> 7", "view 1, entry 1, field 4: 4 -> 8",
                       "view 1, entry 2, field 1: 5 -> 1", "view 1, entry 2, field 2: 6 -> 2",
                       "view 1, entry 2, field 3: 7 -> 3", "view 1, entry 2, field 4: 8 -> 4"}},
        ScrChangeCase{"a_second_view",
                      {1, 1, 1, 2, 3, 4},
                      {2, 1, 1, 1, 2, 3, 4, -1, 0, 0, 0},
                      {"view count: 1 -> 2", "view 2: added (1 entry)"}},
        ScrChangeCase{"a_field_of_view_2",
                      {2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                      {2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 80},
                      {"view 2, entry 1, field 4: 8 -> 80"}},
        ScrChangeCase{"an_entry_removed_from_view_2",
                      {2, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8},
                      {2, 0, 1, 1, 2, 3, 4},
                      {"view 2: 2 -> 1 entry", "view 2, entry 2: removed"}},
        ScrChangeCase{"the_second_view_dropped",
                      {2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                      {1, 1, 1, 2, 3, 4},
                      {"view count: 2 -> 1", "view 2: removed (1 entry)"}},
        // A view that stays with no entries left is a count changed.
        ScrChangeCase{"the_entries_of_view_2_counted_away",
                      {2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                      {2, 1, 0, 1, 2, 3, 4},
                      {"view 2: 1 -> 0 entries", "view 2, entry 1: removed"}},
        ScrChangeCase{"a_second_view_of_three_entries",
                      {1, 1, 1, 2, 3, 4},
                      {2, 1, 3, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8},
                      {"view count: 1 -> 2", "view 2: added (3 entries)"}},
        // A view count beyond 2 reads two views all the same: no view comes.
        ScrChangeCase{"a_view_count_of_3_for_2_views",
                      {2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                      {3, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                      {"view count: 2 -> 3"}},
        // Ten lines at most, then how many more.
        ScrChangeCase{"many",
                      {1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                      {"view 1, entry 1, field 1: 0 -> 1", "view 1, entry 1, field 2: 0 -> 1",
                       "view 1, entry 1, field 3: 0 -> 1", "view 1, entry 1, field 4: 0 -> 1",
                       "view 1, entry 2, field 1: 0 -> 1", "view 1, entry 2, field 2: 0 -> 1",
                       "view 1, entry 2, field 3: 0 -> 1", "view 1, entry 2, field 4: 0 -> 1",
                       "view 1, entry 3, field 1: 0 -> 1", "view 1, entry 3, field 2: 0 -> 1",
                       "and 2 more changes"}}),
    ByName());

TEST(ScrChangesTest, AnOldFileThatIsNoScrFileIsAFailureNamingIt) {
  try {
    ostrel::scrChanges("not an scr", le32({1, 0}), "old.scr");
    ADD_FAILURE();
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, "old.scr");
  }
}

// An old SCR file with bytes behind what its counts make (grown since it
// was written, or no SCR file at all) is not compared by its first bytes.
TEST(ScrChangesTest, AnOldFileLongerThanItsCountsIsNotCompared) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", kOneEntryScr + "more");
  RunResult r = runInProcess(ostrel::tool(), {"--check", "t.sc_"}, s);
  EXPECT_EQ(notesOf(r.err),
            Lines{"cannot be read as an SCR file, so what this build changes cannot be told"});
}

// Going back over a file that is no SCR file says so in its own words.
TEST(ScrChangesTest, GoingBackOverAFileOfNoKindSaysWhatCannotBeTold) {
  Scratch s;
  s.write("t.scr", "not an scr");
  s.write("t.scr.orig", kOneEntryScr);
  RunResult r = runInProcess(ostrel::tool(), {"--check", "t.scr.orig"}, s);
  EXPECT_EQ(notesOf(r.err),
            Lines{"cannot be read as an SCR file, so what going back changes cannot be told"});
}

// One too large to be compared says how large it is, not that it is no SCR
// file.
TEST(ScrChangesTest, AnOldFileTooLargeToCompareSaysSo) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  const std::uint32_t entries = 1u << 20;  // 16 MB of entries, and the counts in front
  s.write("t.scr", le32({1, entries}) + std::string(std::size_t{16} * entries, '\0'));
  RunResult r = runInProcess(ostrel::tool(), {"--check", "t.sc_"}, s);
  EXPECT_EQ(notesOf(r.err), Lines{"holds 1048576 entries, too many to be compared one by one, so "
                                  "what this build changes cannot be told"});
}

// One that grows while it is compared (the game, an editor, a copy still
// under way) is not said to be unchanged: the compare says it changed.
TEST(ScrChangesTest, AnOldFileThatGrowsWhileItIsComparedIsNotTakenAsItWas) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("t.scr", kOneEntryScr);
  const std::string old = s.path("t.scr");
  bool grown = false;
  frame::setFaultHook([&](frame::FileOperation operation, const std::string& path) {
    if (operation == frame::FileOperation::kRead && path == old && !grown) {
      grown = true;
      std::ofstream(old, std::ios::binary | std::ios::app) << "more";
    }
    return 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"--check", "t.sc_"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(grown);
  std::vector<std::string> notes = notesOf(r.err);
  ASSERT_EQ(notes.size(), 1u) << r.err;
  EXPECT_NE(notes[0], "unchanged");
  EXPECT_NE(notes[0].find("so what this build changes cannot be told"), std::string::npos)
      << notes[0];
}

TEST(CamChangesTest, SaysWhatChangedAndThatTheTailIsKept) {
  std::string one = le32(join({{1}, camFields(1)}));
  std::vector<long long> changed = camFields(1);
  changed[4] = 150;
  EXPECT_EQ(quarvel::camChanges(one, one, 280).shown(),
            Lines{"its tail of 280 bytes is kept as it was"});
  EXPECT_TRUE(quarvel::camChanges(one, one, 280).same());
  EXPECT_FALSE(quarvel::camChanges(one, le32(join({{1}, changed})), 1).same());
  EXPECT_EQ(quarvel::camChanges(one, le32(join({{1}, changed})), 1).shown(),
            (Lines{"camera 1, field 5: 15 -> 150", "its tail of 1 byte is kept as it was"}));
  changed = camFields(1);
  changed[8] = -9;  // the last field
  EXPECT_EQ(quarvel::camChanges(one, le32(join({{1}, changed})), 1).shown(),
            (Lines{"camera 1, field 9: 19 -> -9", "its tail of 1 byte is kept as it was"}));
  EXPECT_EQ(quarvel::camChanges(one, le32(join({{2}, camFields(1), camFields(2)})), 0).shown(),
            (Lines{"cameras: 1 -> 2", "camera 2: added", "its tail of 0 bytes is kept as it was"}));
}

}  // namespace
