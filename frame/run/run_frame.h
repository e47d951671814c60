// The run both programs share, from the command line to the exit status:
// runMain() is all a main() calls. Each name is taken in turn as a run of
// it alone would take it; a failure never stops the files after it; no
// file is replaced before standard output is checked; the status is 0 only
// when every file succeeded.
//
// A run:
//  1. The command line (command.h): --help or --version prints its text,
//     status 0, and nothing else happens.
//  2. The screen cleared (on a terminal only), the banner, and the names
//     given, or typed at the prompt (typed_names.h); opened up into the
//     files of the run (run_inputs.h).
//  3. Each file planned (run_plan.h) and carried out (file_run.h): read,
//     its warnings printed, stdout checked, the file replaced in one step,
//     the closing report. A failure is printed after the warnings so far as
//     "program:file:line: error: message", and the file ends with status 1;
//     a file not found prints "I can't find '<name>' file !!!" on stdout.
//  4. With more than one file, a last line of how many were written and
//     how many failed.
// All of it is said through the run's printer (run_printer.h).
#ifndef FRAME_RUN_RUN_FRAME_H_
#define FRAME_RUN_RUN_FRAME_H_

#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/console/console.h"
#include "frame/run/command.h"
#include "frame/run/run_plan.h"
#include "frame/run/tool.h"
#include "frame/run/tool_profile.h"
#include "frame/watch/watch_events.h"

namespace frame {

// What --version prints: the title line, the package and its version, and
// the licence.
std::string versionText(const ToolProfile& profile);

// The whole run; returns the exit status.
//
// - A decode (`--decode FILE`, or a file of the program's binary kind, as
//   Explorer passes a file dropped on the program) writes the text to the
//   file the plan names, with the banner and closing report of a build.
//   With `-o -` stdout carries the text alone: no screen cleared, no
//   closing report; the banner, the prompt and the not-found line go to
//   stderr. -o takes one name, however the names come.
// - `--check FILE`: no screen, banner or prompt; the input read and every
//   refusal on the output side made as a run would; one line on stdout of
//   what a run would write; status 0 only with nothing to report.
// - Every write to stdout is checked, before a file is replaced and at the
//   end; SIGPIPE is ignored, so a closed pipe is such a failure too.
// - In a window of the program's own (Console::ownWindow) a name not found
//   is asked for again, and the run ends by waiting for Enter, but one
//   closed by an empty line at that prompt.
// - A build there, and one with --watch, then watches the info files it
//   built (save_watch.h) until Enter, building each again when it is
//   saved; a line of names typed meanwhile (files dropped into the
//   window) is taken, and its info files watched too. `events` is what
//   the watch waits on; nullptr: the system's and the console's
//   (watch_events.h).
int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console,
            WatchEvents* events = nullptr);

// runTool() over the process's own console and command line: all a main()
// has to call.
int runMain(const Tool& tool, int argc, char** argv);

}  // namespace frame

#endif  // FRAME_RUN_RUN_FRAME_H_
