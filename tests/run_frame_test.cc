#include "frame/run_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ostrel/ostrel_tool.h"
#include "tests/e2e_support.h"

namespace frame {
namespace {

struct NamesCase {
  std::string typed;
  std::string track;
  std::string output;
};

class DeriveNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(DeriveNamesTest, LowerCasesTheNamePartAndCutsAtTheExtension) {
  RunNames names = deriveNames(ostrel::profile(), GetParam().typed);
  EXPECT_EQ(names.infoName, GetParam().typed);
  EXPECT_EQ(names.trackName, GetParam().track);
  EXPECT_EQ(names.outputName, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeriveNamesTest,
    testing::Values(
        NamesCase{"Track7.SC_", "track7", "track7.scr"},
        NamesCase{"track7.sc_", "track7", "track7.scr"}, NamesCase{"a.sc_.sc_", "a", "a.scr"},
        NamesCase{"t.sc_x", "t", "t.scr"},
        NamesCase{"Tracks/Track7.SC_", "track7", "Tracks/track7.scr"},
        NamesCase{"x.sc_d/t.sc_", "t", "x.sc_d/t.scr"},
        NamesCase{"My Long Track Name.Sc_", "my long track name", "my long track name.scr"},
        // Only A to Z are folded: the bytes of other letters stay.
        NamesCase{"\xC3\x89T\xC3\x89.SC_", "\xC3\x89t\xC3\x89", "\xC3\x89t\xC3\x89.scr"}));

TEST(DeriveNamesTest, RefusesANameWithoutTheExtension) {
  for (const char* typed : {"track7.txt", "track7", "dir.sc_/track7", "track7.sc"}) {
    try {
      deriveNames(ostrel::profile(), typed);
      ADD_FAILURE() << typed;
    } catch (const Failure& f) {
      EXPECT_EQ(f.where().file, typed);
      EXPECT_EQ(f.where().message, "the info file name must end in .sc_");
    }
  }
}

TEST(DiagnosticTest, FormatsProgramFileLineMessage) {
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 12, "bad"}, false), "ostrel:t.sc_:12: bad");
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 0, "bad"}, true), "ostrel:t.sc_: warning: bad");
  EXPECT_EQ(formatDiagnostic("quarvel", {"", 0, "out of memory"}, false), "quarvel: out of memory");
}

using Writer = std::function<void(RunNames& names, Warnings& warnings)>;

// A conversion that records whether it was written.
class FakeConversion : public Conversion {
 public:
  explicit FakeConversion(bool& wrote) : wrote_(wrote) {}
  std::string summary() const override { return "summary"; }
  void write() override { wrote_ = true; }

 private:
  bool& wrote_;
};

// Runs the frame over string streams, with a converter that calls `writer`
// and a conversion that records whether it was written.
struct FrameRun {
  std::istringstream in;
  std::ostringstream out, err;
  int status = -1;
  bool wrote = false;

  FrameRun(std::vector<std::string> args, std::string input, const Writer& writer = nullptr)
      : in(std::move(input)) {
    Console console{in, out, err, false};
    Tool tool{ostrel::profile(),
              [&](RunNames& names, Warnings& w) -> std::unique_ptr<Conversion> {
                if (writer) writer(names, w);
                return std::make_unique<FakeConversion>(wrote);
              },
              nullptr};
    status = runTool(tool, args, console);
  }
};

const std::string kBanner =
    "Ostrel v1.2 (98-07-02)\nby the Ostrel and Quarvel developers, for track modders\n\n";

// An info file in a folder of the test's own.
std::string existingInfoFile(const Scratch& s) {
  s.write("Frame7.SC_", "x\n");
  return s.path("Frame7.SC_");
}

TEST(RunToolTest, TakesTheNameAtThePromptWithoutItsLineEnd) {
  FrameRun run({}, "nosuch.sc_\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(),
            kBanner + "input SCR info filename: I can't find 'nosuch.sc_' file !!!\n");
  EXPECT_FALSE(run.wrote);
}

TEST(RunToolTest, EmptyInputAtThePromptNamesNoFile) {
  for (const char* input : {"", "\n"}) {
    FrameRun run({}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.str(), kBanner + "input SCR info filename: I can't find '' file !!!\n");
  }
}

TEST(RunToolTest, ReportsTheFileWrittenAndWarnsAboutFurtherNames) {
  Scratch s;
  std::string info = existingInfoFile(s);
  FrameRun run({info, "extra"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.wrote);
  std::string folder = s.path("");
  EXPECT_EQ(run.out.str(), kBanner + "\nThe '" + folder +
                               "frame7.scr' file for 'frame7' track was generated !\nSee ya !\n");
  EXPECT_EQ(run.err.str(),
            "ostrel: warning: one file is taken per run, the first named; 'extra' is not used\n");
}

TEST(RunToolTest, DoubleDashLetsANameStartWithADash) {
  FrameRun run({"--", "--help"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(), kBanner + "I can't find '--help' file !!!\n");
}

TEST(RunToolTest, FailurePrintsWarningsThenTheErrorAndNoReport) {
  Scratch s;
  std::string info = existingInfoFile(s);
  FrameRun run({info}, "", [](RunNames&, Warnings& w) {
    w.add("t.sc_", 3, "first");
    throw Failure("t.sc_", 9, "broken");
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(), kBanner);
  EXPECT_EQ(run.err.str(), "ostrel:t.sc_:3: warning: first\nostrel:t.sc_:9: broken\n");
}

TEST(RunToolTest, HelpAndVersionTouchNothing) {
  FrameRun help({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.str().rfind("usage: ostrel", 0), 0u);
  FrameRun shortHelp({"-h"}, "");
  EXPECT_EQ(shortHelp.out.str(), help.out.str());
  FrameRun version({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.str(), versionText(ostrel::profile()));
  EXPECT_FALSE(help.wrote || version.wrote);
}

}  // namespace
}  // namespace frame

namespace frame {
namespace {

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  Command::Mode mode;
  std::vector<std::string> names;
  std::string error;  // of an invalid command line
};

class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, ParsesTheCommandLineOnce) {
  const CommandCase& c = GetParam();
  try {
    Command command = parseCommand("ostrel", c.args);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.names, c.names);
  } catch (const Failure& f) {
    EXPECT_EQ(f.where().message, c.error);
  }
}

using M = Command::Mode;
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    testing::Values(
        CommandCase{"a_name", {"t.sc_"}, M::kConvert, {"t.sc_"}, ""},
        CommandCase{"nothing", {}, M::kConvert, {}, ""},
        CommandCase{"check_after_the_name", {"t.sc_", "--check"}, M::kCheck, {"t.sc_"}, ""},
        CommandCase{"decode", {"--decode", "t.scr"}, M::kDecode, {"t.scr"}, ""},
        CommandCase{
            "help_wins_anywhere", {"t.sc_", "--foo", "--check", "-h"}, M::kHelp, {"t.sc_"}, ""},
        CommandCase{"version", {"--version", "x"}, M::kVersion, {"x"}, ""},
        CommandCase{
            "double_dash_ends_options", {"--", "--help", "-x"}, M::kConvert, {"--help", "-x"}, ""},
        CommandCase{"lone_dash_is_a_name", {"-"}, M::kConvert, {"-"}, ""},
        CommandCase{"unknown_option",
                    {"t.sc_", "-x"},
                    M::kConvert,
                    {},
                    "unknown option '-x'; 'ostrel --help' lists the options"},
        CommandCase{"two_modes",
                    {"--check", "--decode", "t"},
                    M::kConvert,
                    {},
                    "--check and --decode cannot be used together; 'ostrel --help' lists the "
                    "options"}),
    [](const testing::TestParamInfo<CommandCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace frame

namespace frame {
namespace {

TEST(RunToolTest, AWindowOfItsOwnWaitsForEnterAfterEveryRun) {
  const std::string pause = "\nPress Enter to close this window.";
  for (bool alone : {true, false}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"nosuch.sc_"}, {"--bogus"}, {}}) {
      std::istringstream in(args.empty() ? "nosuch.sc_\nrest\n" : "rest\n");
      std::ostringstream out, err;
      Console console{in, out, err, false, alone};
      int status = runTool(ostrel::tool(), args, console);
      std::string text = out.str();
      SCOPED_TRACE((alone ? "alone, " : "shared, ") + std::to_string(args.size()));
      EXPECT_EQ(status, args == std::vector<std::string>{"--help"} ? 0 : 1);
      bool paused = text.size() >= pause.size() &&
                    text.compare(text.size() - pause.size(), pause.size(), pause) == 0;
      EXPECT_EQ(paused, alone) << text;
      // The pause read the line after everything the run itself read.
      std::string left;
      std::getline(in, left);
      EXPECT_EQ(left, alone ? "" : "rest");
    }
  }
}

}  // namespace
}  // namespace frame
