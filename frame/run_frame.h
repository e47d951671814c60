// The run frame both programs share: the start of a run (screen, banner,
// the name given or typed), the plan of the run (run_plan.h), the end
// (closing report, exit status), and the one place where failures are
// caught and printed.
//
// A run, as runTool() performs it:
//  1. The command line is parsed (command.h). `--help` prints the usage,
//     `--version` the version text; either ends the run with status 0
//     before anything else happens.
//  2. startRun(): clear the screen (on a terminal only), print the banner
//     (title, credits, an empty line), take the names on the command line,
//     or print the prompt and read a line of them. A name typed at the
//     prompt is taken as one on the command line would be. Each name is
//     then taken in turn, as a run of it alone would take it (steps 3 to
//     7); a folder stands for the info files in it. A file is taken once
//     however it is named; of two names that differ in letter case alone
//     (one file to DOS) the second is refused, and no file is written twice
//     in a run. A failure never stops the files after it; with more than
//     one file, a last line says how many were written and how many failed.
//  3. planRun() decides what the run reads and writes, and refuses what it
//     must not do, before anything is read or written. A file to be read
//     that does not exist ends the run with "I can't find '<name>' file !!!"
//     on stdout, status 1. In a window of the program's own, when the file
//     missing is the one named (or no name was typed), the prompt comes
//     again instead, for the file to be dropped into the window; an empty
//     line there closes the window, status 1.
//  4. The program's converter reads the input, or the decoder decodes it.
//  5. The warnings are printed, and standard output is flushed and
//     checked: a run whose report cannot be seen (a full disk, a closed
//     pipe) fails here, before anything is replaced.
//  6. The file is written, replacing the old one in one step.
//  7. finishRun(): the closing report, status 0.
// Any Failure on the way is printed on stderr as "program:file:line: error:
// message" (laid out for the console as diagnostic_text.h says),
// after the warnings collected so far (each warning is printed once), and
// ends the run with status 1 and no closing report.
#ifndef FRAME_RUN_FRAME_H_
#define FRAME_RUN_FRAME_H_

#include <string>
#include <vector>

#include "frame/command.h"
#include "frame/console.h"
#include "frame/diagnostic.h"
#include "frame/run_plan.h"
#include "frame/tool.h"
#include "frame/tool_profile.h"
#include "frame/watch_clock.h"

namespace frame {

// What --version prints: the title line, the package and its version, and
// the licence.
std::string versionText(const ToolProfile& profile);

// The whole run; returns the exit status.
//
// A decode (`--decode FILE`, or a file of the program's binary kind, as
// Explorer passes a file dropped on the program) writes the text to the
// file the plan names, with the banner and the closing report of a
// conversion. With `-o -` stdout carries the decoded text alone: no screen
// is cleared, there is no closing report, and a name asked for is asked on
// stderr, under the banner; the not-found line goes to stderr too. -o takes
// one name, however the names come.
//
// Every write to stdout is checked: before a file is replaced (a failure
// there leaves every file as it was), and at the end. SIGPIPE is ignored,
// so a closed pipe is such a failure too, not a silent death. When the
// console window is the program's alone (Console::ownWindow), every
// run ends by waiting for Enter, but one closed by an empty line at a
// prompt asked again; and what stdout shows there is wrapped at the
// window's width, as the diagnostics are.
//
// With `--check FILE`, there is no screen, banner or prompt: the input is
// read as a run would read it, every refusal a run would make on the output
// side is made, the diagnostics go to stderr, one line on stdout says what a
// run would write, and the status is 0 only when there was nothing to
// report (no error, no warning).
//
// A build in a window of the program's own, and one with --watch, then
// watches the info files it built (save_watch.h) until Enter, building each
// again when it is saved, instead of waiting for Enter alone. `clock` is
// what the watch waits on; nullptr: the console's own (watch_clock.h).
int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console,
            WatchClock* clock = nullptr);

// runTool() over the process's own console and command line: all a main()
// has to call.
int runMain(const Tool& tool, int argc, char** argv);

}  // namespace frame

#endif  // FRAME_RUN_FRAME_H_
