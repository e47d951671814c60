#include "frame/run_frame.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <exception>
#include <new>

#include "frame/backup_restore.h"
#include "frame/diagnostic_text.h"
#include "frame/file_identity.h"
#include "frame/file_names.h"
#include "frame/file_stamp.h"
#include "frame/os_file.h"
#include "frame/safe_output.h"
#include "frame/save_watch.h"
#include "frame/typed_names.h"

#ifndef OQ_VERSION
#define OQ_VERSION "unknown"
#endif

namespace frame {
namespace {

// Writes `text` on stdout. In a window of the program's own, stdout and
// stderr are that one window: the text is wrapped at its width, as the
// diagnostics beside it are, so that the window breaks no word.
void say(Console& console, std::string_view text) {
  if (console.ownWindow) {
    console.out << wrappedText(text, console.errWidth) << std::flush;
  } else {
    console.out << text << std::flush;
  }
}

void printBanner(const ToolProfile& profile, Console& console) {
  clearScreen(console);
  say(console, std::string(profile.banner.title) + "\n" + profile.banner.credits + "\n\n");
}

}  // namespace

std::vector<std::string> startRun(const ToolProfile& profile, const std::vector<std::string>& names,
                                  Console& console) {
  printBanner(profile, console);
  if (!names.empty()) return names;
  say(console, profile.prompt);
  return typedNames(readInputLine(console));
}

void finishRun(const RunNames& names, Console& console) {
  say(console, "\nThe '" + printable(names.written) + "' file for '" + printable(names.track) +
                   "' track was generated !\nSee ya !\n");
}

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

const char kStdoutFailed[] =
    "cannot write to standard output (is the disk full, or the output closed?)";

// How one file of a run ended.
enum class Outcome {
  kDone,       // written, or checked with nothing to report
  kRemarks,    // checked with errors or warnings
  kSame,       // compared: the info file builds the binary file given
  kDifferent,  // compared: it builds something else
  kFailed,     // an error: nothing was written
};
constexpr std::size_t kOutcomes = 5;

// -o takes one name, however the names come: on the command line, typed
// at the prompt, or as the files of a folder.
void oneName(const Command& command, std::size_t names) {
  if (command.output && names > 1) {
    throw Failure("", "-o names the one file that a decode writes: give one name with it");
  }
}

bool restoring(const RunPlan& plan) {
  return plan.action == RunPlan::Action::kRestore || plan.action == RunPlan::Action::kCheckRestore;
}

// One input of a run, once folders are opened up.
struct Input {
  std::string name;
  std::optional<Failure> failure;  // known before it is planned: an empty folder
  std::string skipped;             // why it is not used, when it is not
};

// A run of a tool over a console: each file in turn, its warnings printed
// once each, and the checks of standard output.
class Run {
 public:
  Run(const Tool& tool, Console& console) : tool_(tool), console_(console) {}

  // Runs `body`, printing the warnings it collected and any failure;
  // returns the exit status: body's own, or 1 after a failure.
  template <class Body>
  int guarded(Body body) {
    Failure failure("", "");
    try {
      int status = body();
      checkStdout();
      return status;
    } catch (const Failure& f) {
      failure = f;
    } catch (const std::bad_alloc&) {
      failure = Failure("", "out of memory");
    } catch (const std::exception& e) {
      failure = Failure("", std::string("internal error: ") + e.what());
    }
    printWarnings();
    printFailure(failure);
    return 1;
  }

  int start(const Command& command);

  // The window was closed by an empty line at a prompt that asked again:
  // there is nothing left to read in it.
  bool closed() const { return closed_; }
  // Whether the run goes on watching the info files it built (save_watch.h):
  // with --watch, and in a window of its own.
  bool watches(const Command& command) const;
  // Watches them until Enter; returns the exit status: 0 when the last
  // build of each file, and every other file of the run, succeeded.
  int watch(const Command& command, WatchClock& clock);
  // Says that --watch had no info file to watch (only decodes, say).
  void nothingToWatch() { printNote("", "--watch: no info file was built, so none is watched"); }

 private:
  // The files of one line of names (or of the command line) in turn; the
  // exit status of that line.
  int takeNames(const Command& command, std::vector<std::string> names, bool typed);
  Outcome one(const Command& command, const Input& input);
  Outcome convert(const RunPlan& plan);
  Outcome check(const RunPlan& plan);
  Outcome compare(const RunPlan& plan);
  Outcome decodeToFile(const RunPlan& plan);
  Outcome decodeToStdout(const RunPlan& plan);
  // What writes the file of a conversion or of a going back.
  std::unique_ptr<Conversion> conversion(const RunPlan& plan);
  std::vector<Input> inputs(const Command& command, const std::vector<std::string>& names);

  // Prints `list` on stderr, laid out for the console (diagnosticText()).
  void printDiagnostics(const std::vector<Shown>& list) {
    console_.out.flush();  // keep the order of stdout and stderr on a shared console
    console_.err << diagnosticText(program(), list, console_.errWidth, console_.ownWindow,
                                   heading_)
                 << std::flush;
  }

  // Prints the warnings not printed yet on stderr.
  void printWarnings() {
    const std::vector<Diagnostic>& list = warnings_.list();
    std::vector<Shown> shown;
    for (; printed_ < list.size(); ++printed_) {
      shown.push_back({list[printed_], Severity::kWarning});
    }
    printDiagnostics(shown);
  }

  void printNote(const std::string& file, const std::string& message) {
    printDiagnostics({{{file, 0, message}, Severity::kNote}});
  }

  // Writes `text` on stdout (say()). What follows it on stderr names its
  // file again: a heading above the text is out of its place below it.
  void say(std::string_view text) {
    frame::say(console_, text);
    heading_.clear();
  }

  // Prints what writing the conversion changes in the file there; returns
  // whether it changes anything.
  // A compare says "unchanged" on stdout, in its own words.
  bool printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged = true);

  // Prints a failure: the not-found message on stdout, anything else on
  // stderr.
  void printFailure(const Failure& failure) {
    if (failure.kind() == Failure::Kind::kNotFound) {
      const std::string& name = failure.where().file;
      if (textOnStdout_) {
        console_.err << "I can't find '" << printable(name) << "' file !!!\n" << std::flush;
      } else {
        say("I can't find '" + printable(name) + "' file !!!\n");
      }
      // The next step, for someone who cannot see the folder from here.
      std::string next;
      if (name.empty()) {
        next = "no name was typed";
      } else {
        next = "looked for it in " + fullFolderOf(name);
        if (failure.where().message != "no such file") next += "; " + failure.where().message;
      }
      // Another name helps only when the file missing is the one named, not
      // one that the file named needs (the CAM file beside an info file).
      if (inFile_ && name == named_) {
        next += binaryThere(name);
        if (mayAskAgain_) {
          next +=
              "; drop the file into this window and press Enter, or press Enter alone to "
              "close it";
          askAgain_ = true;
        }
      }
      printNote("", next);
      return;
    }
    printDiagnostics({{failure.where(), Severity::kError}});
    // Said last, so that no one has to wonder what an error left behind. A
    // check never writes, and a file already replaced says so itself.
    if (inFile_ && !checking_ && !wrote_ && !failure.isAfterWrite()) {
      // Among several files, of the one that failed: the others were taken
      // as they were.
      std::string file = nameOf(named_).empty() ? named_ : nameOf(named_);
      printNote("", several_ ? "nothing was written for " + file + "; its files are as they were"
                             : "nothing was written; the files are as they were");
    }
  }

  // "; t.scr is there: ...": the binary file of the track that the info
  // file `name`, not found, stands for, when it is there, and what giving
  // it to the program does ("" when it is not there). A track's files come
  // in pairs, and Explorer, which hides extensions, shows both as "t".
  std::string binaryThere(const std::string& name) {
    const ProgramFiles& own = tool_.profile.own;
    std::string track = lowerAscii(nameOf(name));
    track = track.substr(0, track.find(own.info.extension.text));
    if (track.empty()) return "";
    Warnings quiet;  // a look around, not a file of the run
    FoundName binary = findNoCase(folderOf(name) + track + own.binary.extension.text, quiet);
    if (binary.kind == FoundName::Kind::kMissing || pathKind(binary.path) != PathKind::kFile) {
      return "";
    }
    return "; " + nameOf(binary.path) + " is there: " +
           (console_.ownWindow ? std::string("dropped into this window")
                                    : std::string("given to ") + program()) +
           ", it is decoded into " + track + own.info.extension.text + ", its text to edit";
  }

  // Fails when anything written to stdout so far could not be written: a
  // report that was not seen is no success.
  void checkStdout() {
    console_.out.flush();
    if (!console_.out) {
      console_.out.clear();  // the not-found message would try again
      throw Failure("", kStdoutFailed);
    }
  }

  // The closing report, once the file is in place: a failure to show it
  // says that the file is in place. Going back says so instead. `written`:
  // the file was written by this run (else it held the very bytes already).
  void report(const RunPlan& plan, bool written = true) {
    const RunNames& names = plan.names;
    if (!warnings_.empty()) {
      std::size_t n = warnings_.size();
      printNote(names.written, std::to_string(n) + (n == 1 ? " warning" : " warnings") +
                                   (written ? " above; the file was written as read"
                                            : " above; the file holds what it builds as read"));
    }
    if (restoring(plan)) {
      say("\n" + backText(names) + "\nSee ya !\n");
    } else {
      // In a window of its own, a file just named above its notes, with its
      // folder, is named by its name alone: each path is shown once.
      RunNames shown = names;
      if (console_.ownWindow && heading_ == names.written)
        shown.written = nameOf(names.written);
      finishRun(shown, console_);
      heading_.clear();
    }
    if (!console_.out) {
      console_.out.clear();
      throw Failure::afterWrite(
          names.written,
          std::string("was written, but its report could not be shown: ") + kStdoutFailed);
    }
  }

  // "the old t.scr is kept as t.scr.bak (and as t.scr.orig)": where the
  // file replaced went.
  void printKept(const RunPlan& plan, const std::vector<std::string>& kept) {
    if (kept.empty()) return;
    std::vector<std::string> names;
    names.reserve(kept.size());
    for (const std::string& k : kept) names.push_back(nameOf(k));
    printNote(plan.names.written,
              "the old " + nameOf(plan.names.written) + " is kept as " + listText(names));
  }

  const char* program() const { return tool_.profile.own.program; }

  const Tool& tool_;
  Console& console_;
  Warnings warnings_;
  std::size_t printed_ = 0;
  std::string heading_;        // the file named above the messages last printed (diagnosticText())
  bool checking_ = false;      // a --check run
  bool textOnStdout_ = false;  // -o -: stdout carries the decoded text alone
  bool several_ = false;       // the line of names being taken holds more than one file
  bool inFile_ = false;        // a file of the run is being taken
  std::string named_;          // the name of that file, as given
  bool wrote_ = false;         // this file's output is in place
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
  FileStamp readStamp_;  // of the info file being built, before it was read
  bool torn_ = false;    // ... which changed while it was read

  // Throws when the info file of `plan` was written in place while it was
  // read: what was read may be half old and half new. A file renamed over
  // it, or one that moved away, is no such change: the file read was read
  // whole, and stays as it was.
  void checkSteady(const RunPlan& plan) {
    FileStamp now = stampOf(plan.names.read);
    bool same = now.exists && now.volume == readStamp_.volume && now.file == readStamp_.file;
    if (!same || now == readStamp_) return;
    torn_ = true;
    throw Failure(plan.names.read, "changed while it was read, so nothing was built from it");
  }
  // Plans a build of `info` again, as a run of it alone, and builds it.
  Rebuilt rebuild(const Command& command, const std::string& info);
};

// The folder that `name` lies in, as found on disk in any letter case (as
// DOS finds it), ending in "." so that its identity can be looked at.
std::string foundFolder(const std::string& name) {
  Warnings quiet;  // the plan looks again, and warns then
  std::string found = name;
  try {
    found = findNoCase(name, quiet).path;
  } catch (const Failure&) {
    // Several names in other letter case: the plan says so.
  }
  return folderOf(found) + ".";
}

// Whether `a` and `b` lie in one folder: the same folder by any spelling
// ("d/", "./d/", "D/"), or, where the folders cannot be looked at, the same
// folder name in any letter case.
bool sameFolder(const std::string& a, const std::string& b) {
  std::string x = foundFolder(a), y = foundFolder(b);
  return sameFile(x, y) || equalNoCase(x, y);
}

// The track of a name part, as letter case folds it: up to `extension`.
std::string trackOf(const std::string& name, const char* extension) {
  std::string part = lowerAscii(nameOf(name));
  return part.substr(0, part.find(extension));
}

// The names given, with each folder opened up into the info files in it
// (not its subfolders), in name order; a binary file whose track's info
// file is named too is not used.
std::vector<Input> Run::inputs(const Command& command, const std::vector<std::string>& names) {
  const ProgramFiles& own = tool_.profile.own;
  std::vector<Input> list;
  for (const std::string& name : names) {
    // A folder is taken as named: what Explorer drops is named as it is.
    if (command.mode == Command::Mode::kDecode || pathKind(name) != PathKind::kDirectory) {
      list.push_back({name, std::nullopt, ""});
      continue;
    }
    std::string folder = inFolder(name, "");
    int error = 0;
    std::optional<std::vector<std::string>> entries = listFolder(folder, &error);
    if (!entries) {
      // A listing cut short is no listing: the files it left out would be
      // left out of the run without a word.
      list.push_back(
          {name,
           Failure::withError(name,
                              "is a folder that cannot be listed (" + systemReason(error) +
                                  "), so its info files cannot be told: name them",
                              error),
           ""});
      continue;
    }
    std::vector<std::string> infos;
    for (const std::string& entry : *entries) {
      // Names that end in the extension: not the backups of an info file
      // (t7.sc_.bak), which would build the track again from old text.
      if (endsWith(lowerAscii(entry), own.info.extension.text) &&
          pathKind(folder + entry) == PathKind::kFile) {
        infos.push_back(folder + entry);
      }
    }
    std::sort(infos.begin(), infos.end());
    if (infos.empty()) {
      list.push_back({name,
                      Failure(name, std::string("is a folder with no ") + own.info.extension.text +
                                        " file in it; name an info file, or a folder that holds "
                                        "some"),
                      ""});
    }
    for (const std::string& info : infos) list.push_back({info, std::nullopt, ""});
  }
  // A file named twice (or by a name and its folder) is built once: built
  // again, its .bak would hold the first build, not the file before the run.
  // Two files whose names differ in letter case alone are one file to DOS,
  // and would build one file: the second is refused.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!list[j].skipped.empty() || list[j].failure) continue;
      if (sameFile(list[i].name, list[j].name)) {
        list[i].skipped = "is named twice in this run; it is taken once";
        break;
      }
      if (equalNoCase(nameOf(list[i].name), nameOf(list[j].name)) &&
          sameFolder(list[i].name, list[j].name)) {
        list[i].failure = Failure(
            list[i].name, "differs from '" + list[j].name +
                              "' in letter case alone, which DOS takes for one file: only the "
                              "first is taken; rename or remove one of them");
        break;
      }
    }
  }
  if (command.mode != Command::Mode::kConvert) return list;
  for (Input& input : list) {
    if (!input.skipped.empty()) continue;
    std::string part = lowerAscii(nameOf(input.name));
    if (part.find(own.info.extension.text) != std::string::npos ||
        !endsWith(part, own.binary.extension.text)) {
      continue;
    }
    std::string track = trackOf(input.name, own.binary.extension.text);
    for (const Input& other : list) {
      if (!other.failure &&
          lowerAscii(nameOf(other.name)).find(own.info.extension.text) != std::string::npos &&
          trackOf(other.name, own.info.extension.text) == track &&
          sameFolder(input.name, other.name)) {
        input.skipped = "not decoded or compared: its info file '" + other.name +
                        "' is built in this run instead";
        break;
      }
    }
  }
  return list;
}

int Run::start(const Command& command) {
  const ToolProfile& profile = tool_.profile;
  checking_ = command.mode == Command::Mode::kCheck;
  textOnStdout_ = command.output == "-";
  switch (command.mode) {
    case Command::Mode::kHelp:
      console_.out << profile.usage << std::flush;
      return 0;
    case Command::Mode::kVersion:
      console_.out << versionText(profile) << std::flush;
      return 0;
    case Command::Mode::kCheck:
      if (command.names.empty()) throw Failure("", "--check needs the name of an info file");
      break;
    case Command::Mode::kDecode:
      if (command.names.empty()) throw Failure("", "--decode needs the name of a file to decode");
      break;
    case Command::Mode::kConvert:
      break;
  }
  if (command.watch && command.mode != Command::Mode::kConvert) {
    throw Failure("",
                  "--watch builds info files again as they are saved: it goes with a build, "
                  "not with --check or --decode");
  }
  oneName(command, command.names.size());
  // A check, and a decode to stdout, print no screen, banner or prompt:
  // their output is for scripts. Asked for a name, a decode to stdout shows
  // the banner and the prompt on stderr: stdout carries the text alone.
  bool plain = command.mode == Command::Mode::kCheck || (textOnStdout_ && !command.names.empty());
  std::vector<std::string> names = command.names;
  bool typed = names.empty();
  if (!plain) {
    Console onStderr{console_.in, console_.err, console_.err};
    names = startRun(profile, names, textOnStdout_ ? onStderr : console_);
  }
  mayAskAgain_ = console_.ownWindow && command.mode == Command::Mode::kConvert &&
                 !command.output && !plain;
  int status = takeNames(command, names, typed);
  // A name not found, in a window of the program's own: the note offered to
  // drop the file into the window, so the name is asked for again. An empty
  // line closes the window; the run failed.
  while (askAgain_) {
    askAgain_ = false;
    say(std::string("\n") + profile.prompt);
    names = typedNames(readInputLine(console_));
    if (names.size() == 1 && names[0].empty()) {
      closed_ = true;
      return 1;
    }
    status = std::max(status, takeNames(command, names, true));
  }
  return status;
}

int Run::takeNames(const Command& command, std::vector<std::string> names, bool typed) {
  const ToolProfile& profile = tool_.profile;
  // Explorer hides extensions: "track7" typed at the prompt, where no file
  // bears that name, is the info file track7.sc_ when there is one.
  for (std::string& name : names) {
    std::string part = lowerAscii(nameOf(name));
    if (!typed || name.empty() || part.find('.') != std::string::npos) continue;
    Warnings quiet;  // the plan looks again, and warns then
    if (findNoCase(name, quiet).kind != FoundName::Kind::kMissing) continue;
    std::string info = name + profile.own.info.extension.text;
    if (findNoCase(info, quiet).kind != FoundName::Kind::kMissing) name = info;
  }
  std::vector<Input> list = inputs(command, names);
  oneName(command, list.size());
  // Known before anything is taken, and said first: a file not used is
  // told under its own name, not after the report of another.
  for (const Input& input : list) {
    if (!input.skipped.empty()) printNote(input.name, input.skipped);
  }
  several_ = list.size() > 1;
  std::array<std::size_t, kOutcomes> counts{};
  for (const Input& input : list) {
    if (input.skipped.empty()) ++counts[static_cast<std::size_t>(one(command, input))];
  }
  auto count = [&](Outcome o) { return counts[static_cast<std::size_t>(o)]; };
  std::size_t done = count(Outcome::kDone), remarks = count(Outcome::kRemarks),
              same = count(Outcome::kSame), different = count(Outcome::kDifferent),
              failed = count(Outcome::kFailed);
  std::size_t files = done + remarks + same + different + failed;
  if (files > 1) {
    std::string line = std::to_string(files) + " files: ";
    if (command.mode == Command::Mode::kCheck) {
      line += std::to_string(done) + " with nothing to report, " +
              std::to_string(remarks + failed) + " with errors or warnings";
    } else {
      line += std::to_string(done) + " written";
      if (same + different > 0) {
        line += ", " + std::to_string(same + different) + " compared (" + std::to_string(same) +
                " the same)";
      }
      line += ", " + std::to_string(failed) + " failed";
    }
    say("\n" + line + "\n");
  }
  return remarks + different + failed == 0 ? 0 : 1;
}

// One file: planned, then read and written, as a run of it alone would.
Outcome Run::one(const Command& command, const Input& input) {
  warnings_ = Warnings();
  printed_ = 0;
  wrote_ = false;
  inFile_ = true;
  named_ = input.name;
  torn_ = false;
  Outcome outcome = Outcome::kFailed;
  std::size_t built = SIZE_MAX;  // the file of watched_ it builds
  int status = guarded([&] {
    if (input.failure) throw *input.failure;
    RunPlan plan = planRun(tool_.profile, command, input.name, warnings_);
    if (plan.action == RunPlan::Action::kConvert || plan.action == RunPlan::Action::kCheck) {
      readStamp_ = stampOf(plan.names.read);
    }
    if (plan.action == RunPlan::Action::kConvert) {
      built = watched_.size();
      for (std::size_t i = 0; i < watched_.size(); ++i) {
        if (watched_[i].path == plan.names.read) built = i;
      }
      if (built == watched_.size()) {
        watched_.push_back({plan.names.read, readStamp_});
        watchedBuilt_.push_back(false);
      }
    }
    // Replaced twice in one run, a file's .bak would hold this run's first
    // build, not the file as it was: t.sc_ and t.sc_old both build t.scr.
    for (const RunNames& done : written_) {
      if (plan.writtenExists && sameFile(plan.names.written, done.written)) {
        throw Failure(plan.names.written, "was written in this run already, from '" + done.read +
                                              "', and is not replaced again");
      }
    }
    switch (plan.action) {
      case RunPlan::Action::kConvert:
      case RunPlan::Action::kRestore:
        outcome = convert(plan);
        break;
      case RunPlan::Action::kCheck:
      case RunPlan::Action::kCheckRestore:
        outcome = check(plan);
        break;
      case RunPlan::Action::kCompare:
        outcome = compare(plan);
        break;
      case RunPlan::Action::kDecode:
        outcome = decodeToFile(plan);
        break;
      case RunPlan::Action::kDecodeToStdout:
        outcome = decodeToStdout(plan);
        break;
    }
    return 0;
  });
  inFile_ = false;
  if (status != 0) outcome = Outcome::kFailed;  // stdout failed after the file's own steps
  if (built != SIZE_MAX) {
    watchedBuilt_[built] = outcome == Outcome::kDone;
  } else if (outcome != Outcome::kDone && outcome != Outcome::kSame) {
    otherFailed_ = true;
  }
  return outcome;
}

Rebuilt Run::rebuild(const Command& command, const std::string& info) {
  // Each save is a run of its own: the .bak it keeps is the build before.
  written_.clear();
  Outcome outcome = one(command, {info, std::nullopt, ""});
  if (torn_) return {Rebuilt::End::kTorn, readStamp_};
  return {outcome == Outcome::kDone ? Rebuilt::End::kBuilt : Rebuilt::End::kFailed, readStamp_};
}

bool Run::watches(const Command& command) const {
  return (command.watch || console_.ownWindow) && command.mode == Command::Mode::kConvert &&
         !textOnStdout_ && !watched_.empty();
}

int Run::watch(const Command& command, WatchClock& clock) {
  // In a window of its own, the pause's line stays as it always is, under
  // the line that says what the window does meanwhile. From a console, one
  // line, or two where the window is too narrow for it (80 columns).
  std::string waiting = watchingText(watched_);
  if (console_.ownWindow) {
    waiting += "\nPress Enter to close this window.";
  } else {
    const std::string end = "Press Enter or Ctrl-C to stop.";
    bool fits = console_.errWidth == 0 || waiting.size() + 1 + end.size() <= console_.errWidth;
    waiting += (fits ? " " : "\n") + end;
  }
  watchSaves(
      watched_, clock, [&](const std::string& info) { return rebuild(command, info); },
      [&](const std::string& text) { say(text); }, waiting, !console_.ownWindow);
  bool ok = !otherFailed_;
  for (bool built : watchedBuilt_) ok = ok && built;
  return ok ? 0 : 1;
}

bool Run::printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged) {
  std::optional<ChangeList> changes;
  try {
    changes = conversion.changes();
  } catch (const Failure& f) {
    printWarnings();
    // A file that is no file of its kind is said to be so; a failed call,
    // or a file too large to compare, says why.
    bool known = f.error() != 0 || f.kind() == Failure::Kind::kTooLarge;
    printNote(plan.names.written,
              (known ? f.where().message
                     : std::string("cannot be read as ") + tool_.profile.own.binary.name.text) +
                  ", so what " + (restoring(plan) ? "going back" : "this build") +
                  " changes cannot be told");
    return true;
  }
  printWarnings();
  if (!changes) return true;
  if (changes->same() && sayUnchanged) printNote(plan.names.written, "unchanged");
  // A change the list has no words for is a change all the same.
  if (!changes->same() && changes->empty()) {
    printNote(plan.names.written, "its bytes change, though no count or field does");
  }
  for (const std::string& line : changes->shown()) printNote(plan.names.written, line);
  return !changes->same();
}

std::unique_ptr<Conversion> Run::conversion(const RunPlan& plan) {
  if (restoring(plan)) return restoreBackup(plan, tool_.comparer);
  return tool_.converter(plan, warnings_);
}

Outcome Run::convert(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  if (plan.action == RunPlan::Action::kConvert) checkSteady(plan);
  // A refusal first, not what it would change.
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings_);
  // The very bytes that are there are not written again: the file keeps
  // its date, and its .bak stays the step back to the file before.
  bool changes = printChanges(plan, *conversion);
  if (changes) {
    checkStdout();  // before the replace: a failed run leaves every file as it was
    std::vector<std::string> kept = conversion->write();
    wrote_ = true;
    written_.push_back(plan.names);
    printWarnings();  // a clean-up that failed
    printKept(plan, kept);
  }
  report(plan, changes);
  return Outcome::kDone;
}

Outcome Run::check(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  if (plan.action == RunPlan::Action::kCheck) checkSteady(plan);
  std::string summary = conversion->summary();
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings_);
  printChanges(plan, *conversion);
  say(printable(summary) + "\n");
  return warnings_.empty() ? Outcome::kDone : Outcome::kRemarks;
}

// A binary file dropped beside its info file: what the info file builds,
// compared with it. Nothing is written.
Outcome Run::compare(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = tool_.converter(plan, warnings_);
  bool changed = printChanges(plan, *conversion, false);
  std::string info = printable(plan.names.read), binary = printable(plan.names.written);
  std::string next = "To write the text of " + binary +
                     " anyway, name a file for it: " + program() + " -o FILE " + binary;
  if (console_.ownWindow) {
    // Explorer, where files are dragged, not named: what to do there. The
    // binary file stands beside the info file, so its name is enough.
    binary = printable(nameOf(plan.names.written));
    next = "To get the text of " + binary + " anyway, rename " +
           printable(nameOf(plan.names.read)) + ", then drop " + binary + " on " + program() +
           " again";
  }
  say((changed ? info + " does not build " + binary + " as it is: see above"
               : info + " builds " + binary + " unchanged") +
      "\nNothing was written. " + next + "\n");
  return changed ? Outcome::kDifferent : Outcome::kSame;
}

Outcome Run::decodeToStdout(const RunPlan& plan) {
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, warnings_);
  printWarnings();
  decoding->writeTo([&](std::string_view piece) { writeBytes(console_, piece); });
  return Outcome::kDone;
}

// The decoded text, into the info file named after the binary file (an
// existing one is never replaced: it may hold the user's own comments) or
// into the file of -o (replaced: it was named on purpose).
Outcome Run::decodeToFile(const RunPlan& plan) {
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, warnings_);
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings_);
  SafeOutputFile out(plan.names.written, plan.backups, plan.seen, &warnings_);
  decoding->writeTo([&](std::string_view piece) { out.write(piece); });
  printWarnings();
  checkStdout();
  if (plan.mayReplace) {
    out.commit();
  } else {
    out.commitNew();
  }
  wrote_ = true;
  written_.push_back(plan.names);
  printWarnings();
  printKept(plan, out.backupsKept());
  report(plan);
  return Outcome::kDone;
}

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console,
            WatchClock* clock) {
  Run run(tool, console);
  Command command;
  int status = run.guarded([&] {
    command = parseCommand(tool.profile.own.program, args);
    return run.start(command);
  });
  if (run.closed()) return status;
  if (!run.watches(command)) {
    if (command.watch && status == 0) run.nothingToWatch();
    holdWindow(console);
    return status;
  }
  std::unique_ptr<WatchClock> own;
  if (clock == nullptr) {
    own = systemClock(console);
    clock = own.get();
  }
  int watched = run.guarded([&] { return run.watch(command, *clock); });
  return watched;
}

int runMain(const Tool& tool, int argc, char** argv) {
#ifndef _WIN32
  // A closed pipe is a write that fails (EPIPE), reported as any other, not
  // a death by signal in the middle of a run.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Console console = systemConsole();
  std::vector<std::string> args;
  try {
    args = commandLine(argc, argv);  // Windows: names that are not valid UTF-16 are refused
  } catch (const Failure& f) {
    std::string heading;
    console.err << diagnosticText(tool.profile.own.program, {{f.where(), Severity::kError}},
                                  console.errWidth, console.ownWindow, heading)
                << std::flush;
    holdWindow(console);
    return 1;
  }
  return runTool(tool, args, console);
}

}  // namespace frame
