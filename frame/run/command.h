// The command line of both programs, parsed once into one value before
// anything runs:
//
//   program [--no-backup] [--watch] [-o FILE] [--] [INFO | FOLDER]...  convert
//   program --check [--] INFO...                         write nothing
//   program [--check] [--] BINARY.bak | BINARY.orig      go back to a backup
//   program [--decode] [-o FILE] [--] BINARY...          decode
//   program --help | -h | --version                      (`/?` on Windows)
//
// --watch builds each info file again when it is saved. Options and names
// may stand in any order; `--` ends the options, so that a name may start
// with '-'. `--help` wins wherever it stands (before `--`), then
// `--version`. A lone "-" is a name. Any other word that starts with '-' is
// an unknown option: an error that names it. What the names and -o mean
// together (a binary file named without --decode, -o with several names) is
// for the plan to decide (run_plan.h).
#ifndef FRAME_RUN_COMMAND_H_
#define FRAME_RUN_COMMAND_H_

#include <optional>
#include <string>
#include <vector>

namespace frame {

// What a mode is, as the steps of a run ask it: one row for each mode
// (Command::traits()), so that a mode is told in one place.
struct ModeTraits {
  bool writes;          // writes files: a failure says that nothing was written, and the
                        // summary counts the files written (a check's counts what it found)
  bool shows;           // clears the screen, shows the banner and the prompt; a mode whose
                        // output is for scripts does not
  bool takesFolders;    // a folder named stands for the info files in it
  bool buildsFromInfo;  // builds binary files from info files: a binary file is left out
                        // for its info file, a build may be watched, and a name not found
                        // asked for again
};

struct Command {
  enum class Mode { kConvert, kCheck, kDecode, kHelp, kVersion };
  Mode mode = Mode::kConvert;
  std::vector<std::string> names;     // the operands, in order
  std::optional<std::string> output;  // -o FILE: "-" for stdout
  bool backup = true;                 // keep a replaced file as NAME.bak (--no-backup: not)
  bool watch = false;                 // --watch: build again at each save, until Enter or Ctrl-C

  ModeTraits traits() const;
};

// Parses `args` (without the program name). Throws Failure for an unknown
// option, two modes at once, --check or --decode without a name, and
// --watch with either; `program` names the program in the message.
Command parseCommand(const std::string& program, const std::vector<std::string>& args);

}  // namespace frame

#endif  // FRAME_RUN_COMMAND_H_
