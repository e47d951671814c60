/*
 * Checks how parseCommand turns an argument list into a mode and a list of names, or throws a
 * Failure for a line it cannot accept. One table drives one parameterized test, and a row's error
 * text decides which of the two outcomes it expects. The rows cover the precedence among options,
 * the arguments taken as names, and the combinations refused.
 */
#include "frame/run/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/base/diagnostic.h"

namespace frame {
namespace {

// An empty error means the line must parse. In a row with an error, mode and names are not
// compared, since the parse throws before there is a Command to look at.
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
    // Fails a row that expects an error when the parse returns normally.
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.names, c.names);
  } catch (const Failure& f) {
    // Also catches an unexpected Failure: its message is compared with the empty error of a valid
    // row.
    EXPECT_EQ(f.where().message, c.error);
  }
}

using M = Command::Mode;
// Help wins over version, and version over a mode. Either one also lifts the checks on the rest of
// the line, so --foo beside -h is no error and --check --version needs no name. The last argument
// of the macro makes test names from the row names, which must therefore be unique and hold only
// letters, digits and underscores.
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
