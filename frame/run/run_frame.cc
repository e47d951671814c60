#include "frame/run/run_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <new>

#include "frame/console/command_line.h"
#include "frame/console/hold_window.h"
#include "frame/console/input_line.h"
#include "frame/files/file_stamp.h"
#include "frame/run/file_run.h"
#include "frame/run/run_inputs.h"
#include "frame/run/run_printer.h"
#include "frame/run/system_conventions.h"
#include "frame/run/typed_names.h"
#include "frame/watch/save_watch.h"
#include "frame/watch/text_editor.h"

#ifndef OQ_VERSION
#define OQ_VERSION "unknown"
#endif

namespace frame {

std::string versionText(const ToolProfile& profile) {
  return std::string(profile.banner.title) +
         "\n"
         "Ostrel and Quarvel " OQ_VERSION
         "\n"
         "Copyright (c) 2026 the Ostrel and Quarvel developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

// A run of a tool over a console: each file in turn, its warnings printed
// once each, and the checks of standard output.
class Run {
 public:
  Run(const Tool& tool, Console& console) : tool_(tool), printer_(tool.profile, console) {}

  // Runs `body`, printing any failure after the warnings of the file it
  // took; returns the exit status: body's own, or 1 after a failure.
  // `file`: the file that body takes, if any, and how it ended so far.
  template <class Body>
  int statusOf(Body body, FileRun* file = nullptr, const Outcome* outcome = nullptr) {
    Failure failure("", "");
    try {
      int status = body();
      printer_.checkStdout();
      return status;
    } catch (...) {
      failure = caughtFailure();
    }
    std::optional<FailedFile> failed;
    if (file != nullptr) {
      file->printWarnings();
      bool wrote = outcome != nullptr && outcome->wrote;
      failed = FailedFile{named_, several_, writes_ && !wrote, mayAskAgain_};
    }
    if (printer_.printFailure(failure, failed)) askAgain_ = true;
    return 1;
  }

  // Carries out `command`: its help or version text, or the names given
  // (or typed at the prompt), each file in turn; returns the exit status.
  int takeCommand(const Command& command);

  // The window was closed by an empty line at a prompt that asked again:
  // there is nothing left to read in it.
  bool closed() const { return closed_; }
  // Whether the run goes on watching the info files it built (save_watch.h):
  // with --watch, and in a window of its own.
  bool watches(const Command& command) const;
  // Watches them until Enter; returns the exit status: 0 when the last
  // build of each file, and every other file of the run, succeeded.
  int watch(const Command& command, WatchEvents& events);
  // Says that --watch had no info file to watch (only decodes, say).
  void nothingToWatch() {
    printer_.printNote("", "--watch: no info file was built, so none is watched");
  }

 private:
  // The files of one line of names (or of the command line) in turn; the
  // exit status of that line.
  int takeNames(const Command& command, std::vector<std::string> names, bool typed);
  // The names asked for again while a note offers it; the exit status of
  // the run so far, `status`, and of them.
  int takeNamesAsked(const Command& command, int status);
  // The entry of watched_ for the info file `info`, stamped `read` as the
  // run read (or wrote) it: a new one for an info file not built before in
  // the run.
  std::size_t watchedEntry(const std::string& info, const FileStamp& read);
  // After the decode of `plan`, in a window of its own: its text is watched.
  void watchDecodedText(const Command& command, const RunPlan& plan);
  Outcome takeFile(const Command& command, const Input& input);
  // Plans a build of `info` again, as a run of it alone, and builds it.
  Rebuilt rebuild(const Command& command, const std::string& info);
  // The files of a line typed while the watch runs, taken as a line typed
  // at the prompt; returns the files watched now.
  std::vector<WatchedFile> typedInWatch(const Command& command, const std::string& line);

  const Tool& tool_;
  RunPrinter printer_;
  Console& console() { return printer_.console(); }
  bool writes_ = false;            // the mode writes files (a check does not)
  bool several_ = false;           // the line of names being taken holds more than one file
  std::string named_;              // the name of the file being taken, as given
  std::vector<RunNames> written_;  // the files this run has written, and what from
  // In a window of the program's own, a name not found is asked for again,
  // so that a file dropped into the window is taken (askAgain_).
  bool mayAskAgain_ = false;
  bool askAgain_ = false;
  bool closed_ = false;
  // The watch: the info files built, each with whether its last build
  // succeeded, and whether any other file of the run failed.
  std::vector<WatchedFile> watched_;
  std::vector<bool> watchedBuilt_;
  bool otherFailed_ = false;
  // The texts decoded in a window of its own, which kEditKey opens in the
  // editor (where the system has one).
  std::vector<std::string> editable_;
};

int Run::takeCommand(const Command& command) {
  const ToolProfile& profile = tool_.profile;
  writes_ = command.traits().writes;
  printer_.setTextOnStdout(command.output == "-");
  if (command.mode == Command::Mode::kHelp) {
    printer_.sayPlain(profile.usage);
    return 0;
  }
  if (command.mode == Command::Mode::kVersion) {
    printer_.sayPlain(versionText(profile));
    return 0;
  }
  refuseOutputForSeveral(command, command.names.size());
  // A check, and a decode to stdout, print no screen, banner or prompt:
  // their output is for scripts. Asked for a name, a decode to stdout shows
  // the banner and the prompt on stderr: stdout carries the text alone.
  bool plain = !command.traits().shows || (printer_.textOnStdout() && !command.names.empty());
  std::vector<std::string> names = command.names;
  bool typed = names.empty();
  if (!plain) {
    printer_.banner();
    if (typed) {
      printer_.prompt();
      names = typedNames(readInputLine(console()));
    }
  }
  mayAskAgain_ =
      printer_.ownWindow() && command.traits().buildsFromInfo && !command.output && !plain;
  return takeNamesAsked(command, takeNames(command, names, typed));
}

int Run::takeNamesAsked(const Command& command, int status) {
  // A name not found, in a window of the program's own: the note offered to
  // drop the file into the window, so the name is asked for again. An empty
  // line closes the window; the run failed.
  std::vector<std::string> names;
  while (askAgain_) {
    askAgain_ = false;
    printer_.prompt(true);
    names = typedNames(readInputLine(console()));
    if (names.size() == 1 && names[0].empty()) {
      closed_ = true;
      return 1;
    }
    status = std::max(status, takeNames(command, names, true));
  }
  return status;
}

int Run::takeNames(const Command& command, std::vector<std::string> names, bool typed) {
  if (typed) guessExtensions(tool_.profile, names);
  std::vector<Input> list = runInputs(tool_.profile, command, names);
  refuseOutputForSeveral(command, list.size());
  // Known before anything is taken, and said first: a file not used is
  // told under its own name, not after the report of another.
  for (const Input& input : list) {
    if (!input.taken()) printer_.printNote(input.name, input.whyLeftOut);
  }
  several_ = list.size() > 1;
  std::array<std::size_t, kEndings> counts{};
  bool first = true;
  for (const Input& input : list) {
    if (!input.taken()) continue;
    printer_.startFile(first);
    first = false;
    ++counts[static_cast<std::size_t>(takeFile(command, input).ending)];
  }
  printer_.printSummary(counts, !command.traits().writes);
  auto count = [&](Ending e) { return counts[static_cast<std::size_t>(e)]; };
  return count(Ending::kRemarks) + count(Ending::kDifferent) + count(Ending::kFailed) == 0 ? 0 : 1;
}

// One file: planned, then read and written, as a run of it alone would.
Outcome Run::takeFile(const Command& command, const Input& input) {
  named_ = input.name;
  FileRun file(tool_, printer_, written_);
  Outcome outcome;
  std::size_t built = SIZE_MAX;  // the file of watched_ it builds
  int status = statusOf(
      [&] {
        if (input.failure) throw *input.failure;
        RunPlan plan = planRun(tool_.profile, command, input.name, file.warnings());
        // One run at a time writes in a folder; what another one left is planned for anew.
        RunLock lock = file.lockFor(plan);
        if (lock.waited()) {
          file.warnings() = Warnings();
          plan = planRun(tool_.profile, command, input.name, file.warnings());
        }
        outcome = file.run(plan);
        // An info file built and written is watched, whether this build
        // succeeded or not.
        if (plan.traits().readsInfo && plan.traits().writes) {
          built = watchedEntry(plan.names.read, outcome.readStamp);
        }
        if (outcome.failure) throw *outcome.failure;
        watchDecodedText(command, plan);
        return 0;
      },
      &file, &outcome);
  if (status != 0) outcome.ending = Ending::kFailed;  // stdout failed after the file's own steps
  if (built != SIZE_MAX) {
    watchedBuilt_[built] = outcome.ending == Ending::kDone;
    watched_[built].readAgain = outcome.torn;
  } else if (outcome.ending != Ending::kDone && outcome.ending != Ending::kSame) {
    otherFailed_ = true;
  }
  return outcome;
}

std::size_t Run::watchedEntry(const std::string& info, const FileStamp& read) {
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    if (watched_[i].path == info) return i;
  }
  watched_.push_back({info, read});
  watchedBuilt_.push_back(false);
  return watched_.size() - 1;
}

void Run::watchDecodedText(const Command& command, const RunPlan& plan) {
  // In a window of its own, the text a decode wrote is the modder's next
  // file: the window watches it, so that its first save builds it.
  if (plan.action != RunPlan::Action::kDecode || !printer_.ownWindow() || command.output ||
      !command.traits().buildsFromInfo) {
    return;
  }
  const std::string& text = plan.names.written;
  watchedBuilt_[watchedEntry(text, stampOf(text))] = true;  // nothing of it failed yet
  // The first edit is one key away where the system has the editor.
  const bool key = hasTextEditor();
  if (key && std::find(editable_.begin(), editable_.end(), text) == editable_.end()) {
    editable_.push_back(text);
  }
  printer_.printNextEdit(plan, key);
}

Rebuilt Run::rebuild(const Command& command, const std::string& info) {
  // Each save is a run of its own: the .bak it keeps is the build before.
  written_.clear();
  Outcome outcome = takeFile(command, {info, std::nullopt, ""});
  if (outcome.torn) return {Rebuilt::End::kTorn, outcome.readStamp};
  return {outcome.ending == Ending::kDone ? Rebuilt::End::kBuilt : Rebuilt::End::kFailed,
          outcome.readStamp};
}

bool Run::watches(const Command& command) const {
  return (command.watch || printer_.ownWindow()) && command.traits().buildsFromInfo &&
         !printer_.textOnStdout() && !watched_.empty();
}

std::vector<WatchedFile> Run::typedInWatch(const Command& command, const std::string& line) {
  // A run of its own, as each save's build is. A name not found is said,
  // and not asked for again: the watch's own line asks for the next one.
  written_.clear();
  mayAskAgain_ = false;
  takeNames(command, typedNames(line), true);
  askAgain_ = false;
  return watched_;
}

int Run::watch(const Command& command, WatchEvents& events) {
  WatchCalls calls;
  calls.rebuild = [&](const std::string& info) { return rebuild(command, info); };
  calls.typed = [&](const std::string& line) { return typedInWatch(command, line); };
  calls.waiting = [&](const std::vector<WatchedFile>& files) {
    return printer_.watchingLine(files, editable_);
  };
  calls.say = [&](const std::string& text) { printer_.say(text); };
  calls.editable = [&] { return !editable_.empty(); };
  calls.edit = [&](const std::string& time) {
    for (const std::string& text : editable_) printer_.printOpened(text, time, events.edit(text));
  };
  watchSaves(watched_, events, calls, printer_.endsWatchLine());
  bool ok = !otherFailed_;
  for (bool built : watchedBuilt_) ok = ok && built;
  return ok ? 0 : 1;
}

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console,
            WatchEvents* events) {
  Run run(tool, console);
  Command command;
  int status = run.statusOf([&] {
    command = parseCommand(tool.profile.own.program, args);
    return run.takeCommand(command);
  });
  if (run.closed()) return status;
  if (!run.watches(command)) {
    if (command.watch && status == 0) run.nothingToWatch();
    holdWindow(console);
    return status;
  }
  std::unique_ptr<WatchEvents> own;
  if (events == nullptr) {
    own = systemEvents(console);
    events = own.get();
  }
  int watched = run.statusOf([&] { return run.watch(command, *events); });
  return watched;
}

int runMain(const Tool& tool, int argc, char** argv) {
  prepareProcess();  // a closed pipe: a write that fails, not a death by signal
  Console console = systemConsole();
  std::vector<std::string> args;
  try {
    args = commandLine(argc, argv);  // Windows: names that are not valid UTF-16 are refused
  } catch (const Failure& f) {
    RunPrinter(tool.profile, console).printFailure(f, std::nullopt);
    holdWindow(console);
    return 1;
  }
  return runTool(tool, args, console);
}

}  // namespace frame
