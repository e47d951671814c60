// The programs on a file system like FAT on Linux (a memory stick): no
// modes to set, no hard links, no symbolic links, no files without a name.
// A FUSE pass-through in Python (tests/fat_like_fs.py) gives one on a folder
// of the scratch folder. Each run there must write its file byte for byte,
// keep the backups as copies, leave no temporary and exit 0, whether a mode
// is refused as a FUSE driver refuses it (ENOSYS) or as the kernel's own FAT
// driver does (EPERM).
//
// Skipped, with the reason, where FUSE cannot be had: not root, no
// /dev/fuse, no fusermount, no python3 with fusepy, or a mount that fails.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "frame/files/fault_injection.h"
#include "ostrel/ostrel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/fat_like_mount.h"
#include "tests/info_text.h"
#include "tests/programs.h"

namespace {

using Files = std::map<std::string, std::string>;

// One run on the mount: the info file's text, the options before it, every
// file of the folder afterwards with its bytes (the info file among them),
// and what must begin a line of the file system's log during the run
// (`met`): what shows that it met the refusals and went around them.
struct Step {
  const char* what;
  std::string info;
  std::vector<std::string> options;
  Files files;
  std::vector<std::string> met;
};

// One program's builds, one after the other in one folder.
struct Builds {
  std::string exe;
  std::string info;    // the info file's name
  std::string output;  // the file it writes
  Files before;        // files there before the first step
  std::vector<Step> steps;
};

struct Case {
  std::string name;
  Builds builds;
  std::string chmodError;  // what setting a mode gives
};

// What every run meets: the new file made under a name, since none can be
// given later to a file made without one.
const std::string kNamedNew = "create /.oq-new-";
// Replacing a file: its mode, refused. Backups: a link refused, a copy made.
const std::string kModeRefused = "refused chmod /.oq-new-";
const std::string kLinkRefused = "refused link /.oq-bak-";
const std::string kCopied = "create /.oq-bak-";
// The .bak there before, held as a copy until the replace is done: written
// as a copy of it, and given its held name only once whole.
const std::string kHeldCopied = "rename to /.oq-held-";

const std::string kTail = std::string("\0\r\n\x1A\xFF tail", 10);

Builds ostrelBuilds() {
  const std::string second = scrHeader("1", {"2"}) + scrEntries(2);
  const std::string secondScr = le32({1, 2, 1, 0, 0, -1, 2, 0, 0, -2});
  const std::string third = scrHeader("1", {"1"}) + scrEntry(5, 6, 7, 8);
  const std::string thirdScr = le32({1, 1, 5, 6, 7, 8});
  const std::string fourth = scrHeader("1", {"1"}) + scrEntry(9, 9, 9, 9);
  const std::string fourthScr = le32({1, 1, 9, 9, 9, 9});
  return Builds{kOstrel.exe,
                "t.sc_",
                "t.scr",
                {},
                {{"a new SCR file",
                  kOneEntry,
                  {},
                  {{"t.sc_", kOneEntry}, {"t.scr", kOneEntryScr}},
                  {kNamedNew}},
                 {"a second build keeps the first as .bak and .orig",
                  second,
                  {},
                  {{"t.sc_", second},
                   {"t.scr", secondScr},
                   {"t.scr.bak", kOneEntryScr},
                   {"t.scr.orig", kOneEntryScr}},
                  {kNamedNew, kModeRefused, kLinkRefused, kCopied}},
                 {"a third build replaces .bak and keeps .orig",
                  third,
                  {},
                  {{"t.sc_", third},
                   {"t.scr", thirdScr},
                   {"t.scr.bak", secondScr},
                   {"t.scr.orig", kOneEntryScr}},
                  {kNamedNew, kModeRefused, kLinkRefused, kCopied, kHeldCopied}},
                 {"--no-backup leaves the backups as they were",
                  fourth,
                  {"--no-backup"},
                  {{"t.sc_", fourth},
                   {"t.scr", fourthScr},
                   {"t.scr.bak", secondScr},
                   {"t.scr.orig", kOneEntryScr}},
                  {kNamedNew, kModeRefused}}}};
}

Builds quarvelBuilds() {
  const std::string old = le32({1, 900, 901, 902, 903, 904, 905, 906, 907, 908}) + kTail;
  const std::string first = camCount("2") + camBlock(2) + camBlock(1);
  const std::string firstCam = le32(join({{2}, camFields(1), camFields(2)})) + kTail;
  const std::string second = camCount("1") + camBlock(1);
  const std::string secondCam = le32(join({{1}, camFields(1)})) + kTail;
  const std::string third = camCount("3") + camBlock(1) + camBlock(2) + camBlock(3);
  const std::string thirdCam = le32(join({{3}, camFields(1), camFields(2), camFields(3)})) + kTail;
  return Builds{
      kQuarvel.exe,
      "t.ca_",
      "t.cam",
      {{"t.cam", old}},
      {{"a rewrite keeps the tail, and the old file as .bak and .orig",
        first,
        {},
        {{"t.ca_", first}, {"t.cam", firstCam}, {"t.cam.bak", old}, {"t.cam.orig", old}},
        {kNamedNew, kModeRefused, kLinkRefused, kCopied}},
       {"a second rewrite replaces .bak and keeps .orig",
        second,
        {},
        {{"t.ca_", second}, {"t.cam", secondCam}, {"t.cam.bak", firstCam}, {"t.cam.orig", old}},
        {kNamedNew, kModeRefused, kLinkRefused, kCopied, kHeldCopied}},
       {"--no-backup leaves the backups as they were",
        third,
        {"--no-backup"},
        {{"t.ca_", third}, {"t.cam", thirdCam}, {"t.cam.bak", firstCam}, {"t.cam.orig", old}},
        {kNamedNew, kModeRefused}}}};
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char* error : {"ENOSYS", "EPERM"}) {
    all.push_back({std::string("ostrel_") + error, ostrelBuilds(), error});
    all.push_back({std::string("quarvel_") + error, quarvelBuilds(), error});
  }
  return all;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FatLikeTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    mount_.emplace(s_, "disk", "fat", GetParam().chmodError);
    if (!mount_->why().empty()) GTEST_SKIP() << mount_->why();
  }
  // Before the scratch folder goes, also when the test failed.
  void TearDown() override { mount_.reset(); }

  Files filesOn() const {
    Files files;
    for (const std::string& name : s_.entries("fat")) files[name] = s_.read("fat/" + name);
    return files;
  }

  Scratch s_;
  std::optional<FatLikeMount> mount_;
};

TEST_P(FatLikeTest, WritesTheFileAndCopiesAsBackupsLeavingNoTemporary) {
  const Builds& p = GetParam().builds;
  for (const auto& [name, bytes] : p.before) s_.write("fat/" + name, bytes);
  for (const Step& step : p.steps) {
    SCOPED_TRACE(step.what);
    s_.write("fat/" + p.info, step.info);
    const std::size_t logged = mount_->log().size();
    std::vector<std::string> args = step.options;
    args.push_back("fat/" + p.info);
    RunResult r = s_.run(p.exe, args);
    const std::string log = mount_->log().substr(logged);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(withoutNotes(r.err), "");
    const std::string report = closingReport("fat/" + p.output, "t");
    EXPECT_TRUE(r.out.size() >= report.size() &&
                r.out.compare(r.out.size() - report.size(), report.size(), report) == 0)
        << r.out;
    EXPECT_EQ(filesOn(), step.files);
    for (const std::string& line : step.met) {
      EXPECT_TRUE(log.rfind(line, 0) == 0 || log.find("\n" + line) != std::string::npos)
          << "no '" << line << "...' in the file system's log:\n"
          << log;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FatLikeTest, testing::ValuesIn(cases()), ByName());

// With neither hard links nor a rename that refuses to replace, a new file
// is moved to its name only after a look that finds the name free: a file
// made there at that step (another program's), or a look that fails,
// leaves the name alone, and the run says so.
TEST(FatLikeNewFileTest, AFileMadeAtTheRenameStepIsLeftAlone) {
  struct Meeting {
    const char* what;
    bool made;  // else the look fails
    const char* message;
  };
  for (const Meeting& c :
       {Meeting{"a file made", true,
                "exists already: another program made it during this run, so it is left as it "
                "was"},
        Meeting{"a failed look", false, "cannot create: input/output error"}}) {
    SCOPED_TRACE(c.what);
    Scratch s;
    FatLikeMount mount(s, "disk", "fat", "ENOSYS");
    if (!mount.why().empty()) GTEST_SKIP() << mount.why();
    s.write("fat/t.sc_", kOneEntry);
    bool moving = false;
    frame::setFaultHook([&](frame::FileOperation o, const std::string& path) {
      if (path != s.path("fat/t.scr")) return 0;
      if (o == frame::FileOperation::kReplace) {
        moving = true;
        if (c.made) s.write("fat/t.scr", "theirs");
        return 0;
      }
      return o == frame::FileOperation::kLookUp && moving && !c.made ? EIO : 0;
    });
    RunResult r = runInProcess(ostrel::tool(), {"fat/t.sc_"}, s);
    frame::setFaultHook(nullptr);
    ASSERT_TRUE(moving) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("fat/t.scr: error: " + std::string(c.message)), std::string::npos)
        << r.err;
    EXPECT_EQ(s.exists("fat/t.scr"), c.made);
    if (c.made) {
      EXPECT_EQ(s.read("fat/t.scr"), "theirs");
    }
    std::vector<std::string> left;
    for (const std::string& name : s.entries("fat")) {
      if (name.find(".oq-") != std::string::npos) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    mount.unmount();
  }
}

}  // namespace
