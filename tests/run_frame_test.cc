#include "frame/run/run_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/files/file_names.h"
#include "ostrel/ostrel_tool.h"
#include "tests/e2e_support.h"

namespace frame {
namespace {

using Writer = std::function<void(const RunPlan& plan, Warnings& warnings)>;

// A conversion that records whether it was written.
class FakeConversion : public Conversion {
 public:
  // The flag belongs to the caller because the conversion is handed over in a unique_ptr and may
  // be gone when the test looks; the flag must outlive it.
  explicit FakeConversion(bool& wrote) : wrote_(wrote) {}
  std::string summary() const override { return "summary"; }
  // Puts nothing into the output file: the flag alone tells that the frame got as far as the
  // write.
  void writeTo(SafeOutputFile&) override { wrote_ = true; }

 private:
  bool& wrote_;
};

// Runs the frame over string streams, with a converter that calls `writer`
// and a conversion that records whether it was written.
struct FrameRun {
  StringIn in;
  StringOut out, err;
  // Starts at a value that no test expects, so a status left unset cannot pass for a result.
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
              nullptr, nullptr, nullptr};
    status = runTool(tool, args, console);
  }
};

const std::string kBanner = bannerOf(ostrel::profile());

// An info file in a folder of the test's own.
std::string existingInfoFile(const Scratch& s) {
  // The capitals are deliberate: the report is expected to name frame7.scr and the track frame7,
  // so the run must turn the name to lower case.
  s.write("Frame7.SC_", "x\n");
  return s.path("Frame7.SC_");
}

// Both the CR and the LF have to go; a CR left on the name would show up between the quotes of the
// message.
TEST(RunToolTest, TakesTheNameAtThePromptWithoutItsLineEnd) {
  FrameRun run({}, "nosuch.sc_\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(),
            kBanner + "input SCR info filename: I can't find 'nosuch.sc_' file !!!\n");
  EXPECT_FALSE(run.wrote);
}

TEST(RunToolTest, EmptyInputAtThePromptNamesNoFile) {
  // The first input is the end of the stream, the second an empty line. Both count as an empty
  // name, and the run ends rather than asking again.
  for (const char* input : {"", "\n"}) {
    FrameRun run({}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.str(), kBanner + "input SCR info filename: I can't find '' file !!!\n");
  }
}

// One name that is found and one that is not: the failure of the second sets the status to 1 but
// does not undo or hide the first. The not-found line and the totals go to stdout, and only the
// note on the folder searched goes to stderr.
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

// The not-found message proves that --help was taken as a name here; as an option it would have
// given status 0 and the usage text.
TEST(RunToolTest, DoubleDashLetsANameStartWithADash) {
  FrameRun run({"--", "--help"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.str(), kBanner + "I can't find '--help' file !!!\n");
}

TEST(RunToolTest, FailurePrintsWarningsThenTheErrorAndNoReport) {
  Scratch s;
  std::string info = existingInfoFile(s);
  // The warning is added before the throw, and must still be printed, ahead of the error, although
  // the conversion is given up.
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
class FullAfter : public OutStream {
 public:
  explicit FullAfter(std::size_t room)
      : OutStream([this](std::string_view bytes) {
          if (bytes.size() > room_) {
            room_ = 0;
            return false;
          }
          room_ -= bytes.size();
          return true;
        }),
        room_(room) {}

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
    FullAfter out(room);
    StringIn in;
    StringOut err;
    Console console{in, out, err, false};
    bool wrote = false;
    Tool tool{ostrel::profile(),
              [&](const RunPlan&, Warnings&) -> std::unique_ptr<Conversion> {
                return std::make_unique<FakeConversion>(wrote);
              },
              nullptr, nullptr, nullptr};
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
  // rfind from position 0 can match only at the start, so this tests a prefix.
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

// A window of its own takes no options: a refusal there says what is
// wrong, with no advice to read --help.
TEST(RunToolTest, AWindowOfItsOwnGetsNoCommandLineAdvice) {
  for (bool alone : {true, false}) {
    StringIn in("\n");
    StringOut out, err;
    Console console{in, out, err, false, alone, 80};
    EXPECT_EQ(runTool(ostrel::tool(), {"--bogus"}, console), 1);
    EXPECT_EQ(err.str(), alone ? "error: unknown option '--bogus'\n"
                               : "ostrel: error: unknown option '--bogus'; 'ostrel --help' lists "
                                 "the options\n");
  }
}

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
      StringIn in((args.empty() ? "nosuch.sc_\n" : "") + again + "rest\n");
      StringOut out, err;
      Console console{in, out, err, false, alone};
      int status = runTool(ostrel::tool(), args, console);
      std::string text = out.str();
      SCOPED_TRACE((alone ? "alone, " : "shared, ") + std::to_string(args.size()));
      EXPECT_EQ(status, args == std::vector<std::string>{"--help"} ? 0 : 1);
      bool paused = text.size() >= pause.size() &&
                    text.compare(text.size() - pause.size(), pause.size(), pause) == 0;
      EXPECT_EQ(paused, alone) << text;
      // The pause read the line after everything the run itself read.
      EXPECT_EQ(readLine(in), alone ? "" : "rest");
    }
  }
}

}  // namespace
}  // namespace frame
