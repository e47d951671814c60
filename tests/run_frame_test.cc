#include "frame/run/run_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/files/file_names.h"
#include "frame/run/typed_names.h"
#include "ostrel/ostrel_tool.h"
#include "tests/e2e_support.h"

namespace frame {
namespace {

TEST(DiagnosticTest, FormatsProgramFileLineMessage) {
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 12, "bad"}, Severity::kError),
            "ostrel:t.sc_:12: error: bad");
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 0, "bad"}, Severity::kWarning),
            "ostrel:t.sc_: warning: bad");
  EXPECT_EQ(formatDiagnostic("quarvel", {"", 0, "out of memory"}, Severity::kError),
            "quarvel: error: out of memory");
  EXPECT_EQ(formatDiagnostic("quarvel", {"t.cam", 0, "unchanged"}, Severity::kNote),
            "quarvel:t.cam: note: unchanged");
  // Names quoted in a message are escaped as those in front of it.
  EXPECT_EQ(
      formatDiagnostic("ostrel", {"a\x1b[2J", 0, "is a link to 'b\nc\x7f'"}, Severity::kError),
      "ostrel:a\\x1B[2J: error: is a link to 'b\\x0Ac\\x7F'");
}

using Writer = std::function<void(const RunPlan& plan, Warnings& warnings)>;

// A conversion that records whether it was written.
class FakeConversion : public Conversion {
 public:
  explicit FakeConversion(bool& wrote) : wrote_(wrote) {}
  std::string summary() const override { return "summary"; }
  void writeTo(SafeOutputFile&) override { wrote_ = true; }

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

  FrameRun(const std::vector<std::string>& args, const std::string& input,
           const Writer& writer = nullptr)
      : in(input) {
    Console console{in, out, err, false};
    Tool tool{ostrel::profile(),
              [&](const RunPlan& plan, Warnings& w) -> std::unique_ptr<Conversion> {
                if (writer) writer(plan, w);
                return std::make_unique<FakeConversion>(wrote);
              },
              nullptr, nullptr};
    status = runTool(tool, args, console);
  }
};

const std::string kBanner = bannerOf(ostrel::profile());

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

TEST(RunToolTest, ReportsTheFileWrittenAndGoesOnToTheNextName) {
  Scratch s;
  std::string info = existingInfoFile(s);
  FrameRun run({info, "extra"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.wrote);
  std::string folder = s.path("");
  EXPECT_EQ(run.out.str(), kBanner + "\nThe '" + folder +
                               "frame7.scr' file for 'frame7' track was generated !\nSee ya !\n" +
                               "I can't find 'extra' file !!!\n\n2 files: 1 written, 1 failed\n");
  EXPECT_EQ(run.err.str(), "ostrel: note: looked for it in " + fullFolderOf("extra") + "\n");
}

TEST(TypedNamesTest, TakesTheNamesPastedAtThePrompt) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(typedNames("  my track.sc_ "), Names{"my track.sc_"});
  EXPECT_EQ(typedNames("'/home/me/my track.sc_'"), Names{"/home/me/my track.sc_"});
  EXPECT_EQ(typedNames("\"C:\\my tracks\\a.sc_\""), Names{"C:\\my tracks\\a.sc_"});
  EXPECT_EQ(typedNames("\"a b.sc_\" \"c.sc_\""), (Names{"a b.sc_", "c.sc_"}));
  // Windows quotes only the names that hold a space.
  EXPECT_EQ(typedNames("d.sc_ \"a b.sc_\" e.ca_"), (Names{"d.sc_", "a b.sc_", "e.ca_"}));
  EXPECT_EQ(typedNames(""), Names{""});
  // A quote that is not closed is part of the name: no letter of it is lost.
  for (const char* line : {"\"abc", "'abc", "abc\"", "\"abc'"}) {
    EXPECT_EQ(typedNames(line), Names{line});
  }
}

TEST(RunToolTest, DoubleDashLetsANameStartWithADash) {
  FrameRun run({"--", "--help"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(), kBanner + "I can't find '--help' file !!!\n");
}

TEST(RunToolTest, FailurePrintsWarningsThenTheErrorAndNoReport) {
  Scratch s;
  std::string info = existingInfoFile(s);
  FrameRun run({info}, "", [](const RunPlan&, Warnings& w) {
    w.add("t.sc_", 3, "first");
    throw Failure("t.sc_", 9, "broken");
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(), kBanner);
  EXPECT_EQ(run.err.str(),
            "ostrel:t.sc_:3: warning: first\nostrel:t.sc_:9: error: broken\n"
            "ostrel: note: nothing was written; the files are as they were\n");
}

// A stream buffer that takes `room` bytes, then fails every write, as a
// full disk or a closed pipe does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t room_;
};

// Standard output is checked before the replace: when it cannot be written,
// nothing is; when only the report after the replace fails, the message says
// that the file was written.
TEST(RunToolTest, AFailedStdoutIsFoundBeforeTheReplace) {
  Scratch s;
  std::string info = existingInfoFile(s);
  for (std::size_t room : {std::size_t{0}, kBanner.size() - 1, kBanner.size()}) {
    SCOPED_TRACE(room);
    FullAfter full(room);
    std::ostream out(&full);
    std::istringstream in;
    std::ostringstream err;
    Console console{in, out, err, false};
    bool wrote = false;
    Tool tool{ostrel::profile(),
              [&](const RunPlan&, Warnings&) -> std::unique_ptr<Conversion> {
                return std::make_unique<FakeConversion>(wrote);
              },
              nullptr, nullptr};
    EXPECT_EQ(runTool(tool, {info}, console), 1);
    EXPECT_EQ(wrote, room == kBanner.size());
    // Only a run that replaced nothing says so.
    EXPECT_EQ(err.str(),
              wrote ? "ostrel:" + s.path("frame7.scr") +
                          ": error: was written, but its report could not be shown: cannot "
                          "write to standard output (is the disk full, or the output "
                          "closed?)\n"
                    : "ostrel: error: cannot write to standard output (is the disk full, or "
                      "the output closed?)\n"
                      "ostrel: note: nothing was written; the files are as they were\n");
  }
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
        CommandCase{"help_wins_over_version", {"--version", "--help"}, M::kHelp, {}, ""},
        CommandCase{"version_wins_over_a_mode", {"--check", "--version"}, M::kVersion, {}, ""},
        CommandCase{
            "a_mode_twice_is_that_mode", {"--check", "t.sc_", "--check"}, M::kCheck, {"t.sc_"}, ""},
        CommandCase{
            "double_dash_ends_options", {"--", "--help", "-x"}, M::kConvert, {"--help", "-x"}, ""},
        CommandCase{"lone_dash_is_a_name", {"-"}, M::kConvert, {"-"}, ""},
        CommandCase{"unknown_option",
                    {"t.sc_", "-x"},
                    M::kConvert,
                    {},
                    "unknown option '-x'; 'ostrel --help' lists the options"},
        // What a mode needs of the rest of the line is known before anything runs.
        CommandCase{"check_without_a_name",
                    {"--check"},
                    M::kCheck,
                    {},
                    "--check needs the name of an info file"},
        CommandCase{"watch_with_a_decode",
                    {"--watch", "--decode", "t.scr"},
                    M::kDecode,
                    {},
                    "--watch builds info files again as they are saved: it goes with a build, "
                    "not with --check or --decode"},
        CommandCase{
            "help_wins_over_what_a_mode_needs", {"--watch", "--check", "-h"}, M::kHelp, {}, ""},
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
  Scratch s;
  // A window of its own asks again for a name not found: this one is there.
  const std::string found = existingInfoFile(s) + "\n";
  for (bool alone : {true, false}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"nosuch.sc_"}, {"--bogus"}, {}}) {
      bool missing = args.empty() || args[0] == "nosuch.sc_";
      std::string again = alone && missing ? found : "";
      std::istringstream in((args.empty() ? "nosuch.sc_\n" : "") + again + "rest\n");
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
