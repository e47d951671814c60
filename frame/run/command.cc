/*
 * Turns the argument words into one Command in a single left-to-right pass, then judges the
 * result. The pass throws nothing itself: it keeps the first problem it meets and reads on, so
 * that a help or version option further along can still win. Only a line with no problem and
 * neither of those options reaches checkMode, which needs the complete list of names and the final
 * mode.
 */
#include "frame/run/command.h"

#include "frame/base/diagnostic.h"
#include "frame/run/system_conventions.h"

namespace frame {
namespace {

bool isHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || isSystemHelpSwitch(arg);
}

// What a mode needs of the rest of the command line.
void checkMode(const Command& command) {
  switch (command.mode) {
    case Command::Mode::kCheck:
      if (command.names.empty()) throw Failure("", "--check needs the name of an info file");
      break;
    case Command::Mode::kDecode:
      if (command.names.empty()) throw Failure("", "--decode needs the name of a file to decode");
      break;
    // A conversion may come without names: the run then prompts for them.
    case Command::Mode::kConvert:
    case Command::Mode::kHelp:
    case Command::Mode::kVersion:
      break;
  }
  if (command.watch && !command.traits().buildsFromInfo) {
    throw Failure("",
                  "--watch builds info files again as they are saved: it goes with a build, "
                  "not with --check or --decode");
  }
}

}  // namespace

ModeTraits Command::traits() const {
  // A switch, not a table: a mode left out does not compile (-Wswitch).
  // clang-format off
  switch (mode) {    // writes  shows  takes folders  builds from info
    case Mode::kConvert:  return {true,  true,  true,  true};
    case Mode::kCheck:    return {false, false, true,  false};
    case Mode::kDecode:   return {true,  true,  false, false};
    case Mode::kHelp:
    case Mode::kVersion:  return {false, false, false, false};
  }
  // clang-format on
  return {false, false, false, false};
}

Command parseCommand(const std::string& program, const std::vector<std::string>& args) {
  Command command;
  bool options = true;
  std::string modeOption, problem;
  auto setMode = [&](Command::Mode mode, const std::string& arg) {
    // The same mode option twice is accepted; `--check --decode` is a problem, and the mode left
    // behind is then never used.
    if (!modeOption.empty() && modeOption != arg && problem.empty()) {
      problem = modeOption + " and " + arg + " cannot be used together";
    }
    modeOption = arg;
    command.mode = mode;
  };
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "-o") {
      if (i + 1 == args.size()) {
        if (problem.empty()) problem = "-o needs the name of the file to write";
      } else {
        // The next word is taken whatever it looks like, so `-o --help` names a file `--help`. A
        // later -o replaces an earlier one.
        command.output = args[++i];
      }
    } else if (!options || arg == "-" || arg.empty() || (arg[0] != '-' && !isHelp(arg))) {
      command.names.push_back(arg);
    } else if (arg == "--") {
      // From here each word is a name, a second `--` included.
      options = false;
    } else if (isHelp(arg)) {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--no-backup") {
      command.backup = false;
    } else if (arg == "--watch") {
      command.watch = true;
    } else if (arg == "--check") {
      setMode(Command::Mode::kCheck, arg);
    } else if (arg == "--decode") {
      setMode(Command::Mode::kDecode, arg);
    } else if (problem.empty()) {
      problem = "unknown option '" + printable(arg) + "'";
    }
  }
  if (help) {
    // A problem found is dropped here: `--bogus --help` still shows the help.
    command.mode = Command::Mode::kHelp;
  } else if (version) {
    command.mode = Command::Mode::kVersion;
  } else if (!problem.empty()) {
    // The size passed is where the problem ends and the advice begins in the message.
    throw Failure("", problem + "; '" + program + " --help' lists the options")
        .withCommandAdvice(problem.size());
  } else {
    checkMode(command);
  }
  return command;
}

}  // namespace frame
