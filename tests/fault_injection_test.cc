// Fails each file operation of a run in turn (the first, the second, ... up
// to the last the run reaches) and checks after every one that the run
// failed with a message, the user's files are byte-identical, and no
// temporary file is left behind.
#include "frame/fault_injection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>

#include "frame/os_file.h"
#include "frame/run_frame.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"

namespace {

struct FaultCase {
  const char* name;
  const frame::Tool& (*tool)();
  std::map<std::string, std::string> files;  // what the folder holds before the run
  std::vector<std::string> args;             // file names, relative to the folder
  bool decode;                               // stdout must stay empty on failure
  bool noLinks = false;                      // a file system without hard links: backups are copies
};

RunResult runInProcess(const FaultCase& c, const Scratch& s) {
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a.rfind("-", 0) == 0 ? a : s.path(a));
  return ::runInProcess(c.tool(), args);
}

void lay(const Scratch& s, const FaultCase& c) {
  for (const auto& [name, bytes] : c.files) s.write(name, bytes);
}

class FaultTest : public testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { frame::setFaultHook(nullptr); }
};

// The files of the folder, by name.
std::map<std::string, std::string> filesOf(const Scratch& s) {
  std::map<std::string, std::string> files;
  for (const std::string& name : s.entries()) files[name] = s.read(name);
  return files;
}

TEST_P(FaultTest, EveryFailedOperationLeavesTheFilesAsTheyWere) {
  const FaultCase& c = GetParam();
  int operations = 0;
  std::map<std::string, std::string> written;  // by a clean run
  {
    Scratch s;
    lay(s, c);
    frame::setFaultHook([&](frame::FileOperation op, const std::string&) {
      if (c.noLinks && op == frame::FileOperation::kLink) return ENOTSUP;
      return ++operations, 0;
    });
    RunResult clean = runInProcess(c, s);
    frame::setFaultHook(nullptr);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_GT(operations, 0);
    written = filesOf(s);
  }

  for (int k = 1; k <= operations; ++k) {
    Scratch s;
    lay(s, c);
    int seen = 0;
    frame::FileOperation failed{};
    frame::setFaultHook([&](frame::FileOperation op, const std::string&) {
      if (c.noLinks && op == frame::FileOperation::kLink) return ENOTSUP;
      if (++seen != k) return 0;
      failed = op;
      return k % 2 ? EIO : ENOSPC;
    });
    RunResult r = runInProcess(c, s);
    frame::setFaultHook(nullptr);
    SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(operations) +
                 ", kind " + std::to_string(static_cast<int>(failed)));
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;  // messages name the user's files
    if (failed == frame::FileOperation::kList) {
      // Only the look-up of other letter case is lost, and a warning says so.
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("warning: this folder cannot be listed"), std::string::npos) << r.err;
      EXPECT_TRUE(filesOf(s) == written);
      continue;
    }
    if (r.status == 0 &&
        r.err.find("what this build changes cannot be told") != std::string::npos) {
      // The old file was read to say what the build changes: only that
      // list is lost, a note says so, and the build goes on.
      EXPECT_TRUE(filesOf(s) == written);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("generated"), std::string::npos);
    if (c.decode) {
      EXPECT_EQ(r.out, "");
    }
    if (failed == frame::FileOperation::kSyncFolder) {
      // The new file is in place; the message says so.
      EXPECT_NE(r.err.find("was written and is in place, but its folder could not be flushed"),
                std::string::npos)
          << r.err;
      EXPECT_TRUE(filesOf(s) == written);
      continue;
    }
    EXPECT_NE(r.err.find(": cannot "), std::string::npos) << r.err;
    EXPECT_TRUE(filesOf(s) == c.files);  // byte for byte, and no temporary left
  }
  std::cout << "[ faults   ] " << operations << " injected\n";
}

const std::string kScrInfo = scrHeader("2", {"2", "1"}) + scrEntries(3);
const std::string kCamInfo = camCount("2") + camBlock(1) + camBlock(2);

std::string cam(int count, std::size_t tail) {
  std::string bytes = le32({count});
  bytes.resize(4 + 36 * static_cast<std::size_t>(count) + tail, '\x1A');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultTest,
    testing::Values(
        FaultCase{"ostrel_new_file", ostrel::tool, {{"t.sc_", kScrInfo}}, {"t.sc_"}, false},
        FaultCase{"ostrel_replacing",
                  ostrel::tool,
                  {{"t.sc_", kScrInfo}, {"t.scr", le32({1, 0})}},
                  {"t.sc_"},
                  false},
        FaultCase{"ostrel_large_info",
                  ostrel::tool,
                  {{"t.sc_", std::string(200000, '\n') + kScrInfo}},
                  {"t.sc_"},
                  false},
        // Backups: a second build, the .bak replaced and the .orig kept; and
        // backups copied where there are no hard links.
        FaultCase{"ostrel_second_build",
                  ostrel::tool,
                  {{"t.sc_", kScrInfo},
                   {"t.scr", le32({1, 0})},
                   {"t.scr.bak", "previous"},
                   {"t.scr.orig", "the game's"}},
                  {"t.sc_"},
                  false},
        FaultCase{"ostrel_copied_backups",
                  ostrel::tool,
                  {{"t.sc_", kScrInfo}, {"t.scr", le32({1, 0})}, {"t.scr.bak", "previous"}},
                  {"t.sc_"},
                  false,
                  true},
        FaultCase{"quarvel_copied_backups",
                  quarvel::tool,
                  {{"t.ca_", kCamInfo}, {"t.cam", cam(1, 3000)}},
                  {"t.ca_"},
                  false,
                  true},
        FaultCase{"ostrel_decode_over_a_file_named",
                  ostrel::tool,
                  {{"t.scr", le32({1, 1, 1, 2, 3, 4})}, {"mine.sc_", "mine"}},
                  {"-o", "mine.sc_", "t.scr"},
                  false},
        FaultCase{"quarvel_small_tail",
                  quarvel::tool,
                  {{"t.ca_", kCamInfo}, {"t.cam", cam(1, 2)}},
                  {"t.ca_"},
                  false},
        FaultCase{"quarvel_large_tail",
                  quarvel::tool,
                  {{"t.ca_", kCamInfo}, {"t.cam", cam(5, 200000)}},
                  {"t.ca_"},
                  false},
        FaultCase{"ostrel_decode",
                  ostrel::tool,
                  {{"t.scr", le32({1, 1, 1, 2, 3, 4})}},
                  {"--decode", "-o", "-", "t.scr"},
                  true},
        FaultCase{"quarvel_decode",
                  quarvel::tool,
                  {{"t.cam", cam(2, 10)}},
                  {"--decode", "-o", "-", "t.cam"},
                  true},
        // A dropped binary file: decoded into a new info file beside it.
        FaultCase{"ostrel_decode_to_file",
                  ostrel::tool,
                  {{"t.scr", le32({1, 1, 1, 2, 3, 4})}},
                  {"t.scr"},
                  false},
        FaultCase{
            "quarvel_decode_to_file", quarvel::tool, {{"t.cam", cam(2, 10)}}, {"t.cam"}, false}),
    ByName());

}  // namespace

namespace {

// A folder that refuses new files (as one the user may not write does; root
// may write any, so the seam stands in for it).
TEST(FaultTest, ACreateThatTheFolderRefusesNamesTheFolder) {
  Scratch s;
  s.makeFolder("ro");
  s.write("ro/t.sc_", kScrInfo);
  frame::setFaultHook([](frame::FileOperation op, const std::string&) {
    return op == frame::FileOperation::kCreate ? EACCES : 0;
  });
  RunResult r = runInProcess({"x", ostrel::tool, {}, {"ro/t.sc_"}, false}, s);
  frame::setFaultHook(nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withoutNotes(r.err), "ostrel:" + s.path("ro/") +
                                     ": error: cannot create t.scr in this folder: " +
                                     frame::systemReason(EACCES) + "\n");
  EXPECT_EQ(s.entries("ro"), std::vector<std::string>{"t.sc_"});
}

}  // namespace
