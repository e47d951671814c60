// Everything a run says, in its one voice, laid out for where it shows:
// the report on stdout (banner, prompt, closing lines, summary) and the
// diagnostics on stderr (diagnostic_text.h), stdout flushed before each of
// them so that the two keep their order on one console.
//
// Three layouts:
// - a console: the diagnostics wrapped at its width;
// - a window of the program's own (Console::ownWindow, Explorer): stdout
//   wrapped as stderr is, a file named with its folder just above its
//   notes named again by its name alone, and advice that speaks of
//   dropping files, not naming them;
// - redirected: plain lines, for scripts.
// With `-o -` stdout carries the decoded text alone: the banner, the
// prompt and the not-found line go to stderr.
//
// The warnings of a file are its run's (file_run.h): the printer lays out
// those it is handed.
#ifndef FRAME_RUN_RUN_PRINTER_H_
#define FRAME_RUN_RUN_PRINTER_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/binary/change_list.h"
#include "frame/console/console.h"
#include "frame/console/diagnostic_text.h"
#include "frame/run/run_plan.h"
#include "frame/run/tool_profile.h"
#include "frame/watch/save_watch.h"

namespace frame {

// The file a failure stopped, as the advice under the failure needs it.
struct FailedFile {
  std::string named;         // the name as given
  bool several = false;      // one of several files of the run
  bool untouched = false;    // a run that writes had written nothing for it yet
  bool mayAskAgain = false;  // its name may be asked for again (a window of its own)
};

// How one file of a run ended.
enum class Ending {
  kDone,       // written, or checked with nothing to report
  kRemarks,    // checked with errors or warnings
  kSame,       // compared: the info file builds the binary file given
  kDifferent,  // compared: it builds something else
  kFailed,     // an error: nothing was written
};
inline constexpr std::size_t kEndings = 5;

class RunPrinter {
 public:
  RunPrinter(const ToolProfile& profile, Console& console);

  // -o -: stdout carries the decoded text alone.
  void setTextOnStdout(bool on) { textOnStdout_ = on; }
  bool textOnStdout() const { return textOnStdout_; }
  Console& console() { return console_; }
  bool ownWindow() const { return console_.ownWindow; }

  // Writes `text` on stdout: wrapped at the window's width in a window of
  // the program's own. What follows it on stderr names its file again.
  // `path`: the bytes of a path in it, broken only at a separator.
  void say(std::string_view text, TextSpan path = {});
  // A file of the run is taken; `first`: the first of its line of names.
  void startFile(bool first);
  // --help and --version: their text as it is.
  void sayPlain(const std::string& text);
  // Clears the screen and prints the banner; with -o -, on stderr.
  void banner();
  // The prompt, on the console the banner went to; `again`: after a name
  // not found, a line lower.
  void prompt(bool again = false);

  // Prints the warnings of `warnings` from the one at `from` on, on stderr.
  void printWarnings(const Warnings& warnings, std::size_t from);
  // `path`: the bytes of a path in `message`, broken only at a separator.
  void printNote(const std::string& file, const std::string& message, TextSpan path = {});
  // Prints a failure: the not-found line on stdout (stderr with -o -), and
  // under it a note of what to do next; anything else on stderr, and under
  // it, for a file that a run would have written, that nothing was.
  // Returns whether the note offered to take a file dropped into the window
  // (when `file` may be asked for again).
  bool printFailure(const Failure& failure, const std::optional<FailedFile>& file);

  // Fails when anything written to stdout so far could not be written: a
  // report that was not seen is no success.
  void checkStdout();

  // What writing the file of `plan` changes: `changes` as told, nullopt
  // when no file is there. `sayUnchanged`: "unchanged" as a note (a compare
  // says so on stdout, in its own words).
  void printChanges(const RunPlan& plan, const std::optional<ChangeList>& changes,
                    bool sayUnchanged);
  // What it changes cannot be told: `why` failed.
  void printChangesUntold(const RunPlan& plan, const Failure& why);
  // "the old t.scr is kept as t.scr.bak (and as t.scr.orig)".
  void printKept(const RunPlan& plan, const std::vector<std::string>& kept);
  // The closing report, once the file is in place: a failure to show it
  // says that the file is in place. `written`: by this run (else it held
  // the very bytes already); `warnings`: how many the file's run printed.
  void printClosing(const RunPlan& plan, bool written, std::size_t warnings);
  // After a decode in a window of its own, which then watches the text:
  // the next step; `key`: kEditKey opens the text in Notepad.
  void printNextEdit(const RunPlan& plan, bool key);
  // kEditKey was pressed at `time` (the time of day): the text `path` was
  // opened in Notepad, or `failure` says why not.
  void printOpened(const std::string& path, const std::string& time,
                   const std::optional<Failure>& failure);
  // The one line of a check: what a run would write.
  void printCheck(const std::string& summary);
  // What a compare found, and what to do to get the text all the same.
  void printCompared(const RunPlan& plan, bool changed);
  // "N files: ...", when more than one file was taken.
  void printSummary(const std::array<std::size_t, kEndings>& counts, bool checking);
  // The line under the report while the watch watches `files`, and whether
  // it is ended when the watch ends. `editable`: the texts that kEditKey
  // opens in Notepad (in a window of its own).
  std::string watchingLine(const std::vector<WatchedFile>& files,
                           const std::vector<std::string>& editable = {}) const;
  bool endsWatchLine() const { return !console_.ownWindow; }

 private:
  void printDiagnostics(const std::vector<Shown>& list);
  // The advice under a not-found line.
  // `folder`: where the folder searched stands in it.
  std::string nextStep(const Failure& failure, const std::optional<FailedFile>& file,
                       bool& asksAgain, TextSpan& folder);
  std::string binaryThere(const std::string& name);
  std::string infoStillHolds(const RunPlan& plan);
  const char* program() const { return profile_.own.program; }

  const ToolProfile& profile_;
  Console& console_;
  Console onStderr_;     // the banner and prompt with -o -
  std::string heading_;  // the file named above the messages last printed (diagnosticText())
  bool textOnStdout_ = false;
};

}  // namespace frame

#endif  // FRAME_RUN_RUN_PRINTER_H_
