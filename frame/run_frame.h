// The run frame both programs share: the start of a run (screen, banner,
// info file name, names of the run), the end (closing report, exit status),
// and the one place where failures are caught and printed.
//
// A run, as runTool() performs it:
//  1. The command line is parsed (command.h). `--help` prints the usage,
//     `--version` the version text; either ends the run with status 0
//     before anything else happens. `--decode FILE` writes the info text of
//     a binary file, and `--check FILE` reads an info file as a conversion
//     would and writes nothing (below).
//  2. startRun(): clear the screen (on a terminal only), print the banner
//     (title, credits, an empty line), take the info file name from the first
//     name on the command line, or print the prompt and read a line; further
//     names are ignored. A name typed at the prompt is taken as one of the
//     command line would be: a binary file is decoded, the other program's
//     file refused.
//  3. locateInfo(): the info file must exist. It is found as DOS finds files: the exact
//     name, or else the one file of its folder with that name in other
//     letter case. If there is none, "I can't find '<name>' file !!!" is
//     printed on stdout and the run ends with status 1.
//  4. The names of the run are derived (deriveNames()).
//  5. The program's writer converts the file.
//  6. finishRun(): the closing report, status 0.
// Any Failure on the way is printed on stderr as "program:file:line: message",
// after the warnings collected so far, and ends the run with status 1 and no
// closing report.
#ifndef FRAME_RUN_FRAME_H_
#define FRAME_RUN_FRAME_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/command.h"
#include "frame/console.h"
#include "frame/diagnostic.h"

namespace frame {

// The constants of one program.
struct ToolProfile {
  const char* program;          // name in diagnostics: "ostrel"
  const char* title;            // "Ostrel v1.2 (98-07-02)"
  const char* credits;          // second banner line
  const char* prompt;           // printed without a newline
  const char* infoExtension;    // ".sc_"
  const char* outputExtension;  // ".scr"
  const char* usage;            // --help text, ending in a newline
  // The other program, and its files: named when they are given by mistake.
  const char* otherProgram;          // "quarvel"
  const char* otherInfoExtension;    // ".ca_"
  const char* otherOutputExtension;  // ".cam"
  const char* otherInfoKind;         // "a CAM info file"
  const char* otherOutputKind;       // "a CAM file"
};

// The names of one run.
struct RunNames {
  std::string infoName;    // exactly as typed
  std::string infoPath;    // the file read: infoName, or its match in other letter case
  std::string trackName;   // lower case, without folder or extension: "track7"
  std::string outputName;  // the file written: folder as typed + track + extension
};

// Derives the track and output names from an info file name:
// the folder part is kept as typed; the name part is lower-cased (A to Z
// only) and cut at the first occurrence of the info extension; the output
// name is folder + track name + output extension.
// "Tracks/Track7.SC_" gives track "track7" and output "Tracks/track7.scr".
// Throws Failure when the name part does not contain the info extension.
RunNames deriveNames(const ToolProfile& profile, const std::string& infoName);

// The same the other way, for a decode: the info file named after the
// binary file `binaryName` ("Tracks/Track7.SCR" gives "Tracks/track7.sc_"),
// in `outputName`; `infoName` is the binary file's name as typed. Throws
// Failure when the name part does not contain the output extension.
RunNames deriveDecodeNames(const ToolProfile& profile, const std::string& binaryName);

// Steps 3 and 4 above: finds the info file `infoName` and derives the names.
// Throws Failure (kNotFound for a missing info file).
RunNames locateInfo(const ToolProfile& profile, const std::string& infoName, Warnings& warnings);

// Step 2 above: clears the screen, prints the banner, and returns the first
// of `names`, or the name typed at the prompt when there is none.
std::string startRun(const ToolProfile& profile, const std::vector<std::string>& names,
                     Console& console);

// "\nThe '<output>' file for '<track>' track was generated !\nSee ya !\n"
void finishRun(const RunNames& names, Console& console);

// What --version prints: the title line, the package and its version, and
// the licence.
std::string versionText(const ToolProfile& profile);

// A conversion that has read its input and is ready to write its output.
class Conversion {
 public:
  virtual ~Conversion() = default;
  // One line (without a newline) saying what write() writes: the file and
  // its length, and the counts in it.
  virtual std::string summary() const = 0;
  // Writes the output file, replacing the old one in one step.
  virtual void write() = 0;
};

// The program's part of a run: reads the info file (and whatever else it
// needs) and returns the conversion, or throws Failure. It may change
// `names.outputName` to the name of the file it will write.
using Converter = std::function<std::unique_ptr<Conversion>(RunNames& names, Warnings& warnings)>;

// The way back: the info text of the binary file at `path`. Throws Failure
// when the file cannot be decoded.
using Decoder = std::function<std::string(const std::string& path, Warnings& warnings)>;

// What a program does: convert an info file, and decode a binary file.
struct Tool {
  const ToolProfile& profile;
  Converter converter;
  Decoder decoder;
};

// The whole run; returns the exit status.
//
// `--decode FILE` (or a conversion given a file with the output extension,
// as Explorer passes a file dropped on the program) writes the decoded text
// to the info file named after FILE, never replacing one that exists, or to
// the file of `-o`, replacing it; like a conversion, with the banner and the
// closing report. With `-o -` there is no screen, banner, prompt or closing
// report: stdout carries the decoded text alone. A file of the other program
// is refused with a message naming it.
//
// Every write to stdout is checked, at the end too: output that could not be
// written fails the run (status 1). When the console window is the program's
// alone (Console::aloneOnConsole), every run ends by waiting for Enter.
//
// With `--check
// FILE`, there is no screen, banner or prompt: the diagnostics go to stderr,
// one line on stdout says what a run would write, and the status is 0 only
// when there was nothing to report (no error, no warning).
int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console);

// runTool() over the process's own console and command line: all a main()
// has to call.
int runMain(const Tool& tool, int argc, char** argv);

}  // namespace frame

#endif  // FRAME_RUN_FRAME_H_
