#include "frame/run/run_printer.h"

#include "frame/base/ascii.h"
#include "frame/base/lower_case.h"
#include "frame/console/clear_screen.h"
#include "frame/files/file_names.h"
#include "frame/files/os_file.h"
#include "frame/run/backup_restore.h"
#include "frame/run/typed_names.h"

namespace frame {
namespace {

const char kStdoutFailed[] =
    "cannot write to standard output (is the disk full, or the output closed?)";

// Writes `text` on stdout. In a window of the program's own, stdout and
// stderr are that one window: the text is wrapped at its width, as the
// diagnostics beside it are, so that the window breaks no word.
void say(Console& console, std::string_view text, TextSpan path = {}) {
  if (console.ownWindow) {
    console.out << wrappedText(text, console.errWidth, path);
  } else {
    console.out << text;
  }
  console.out.flush();
}

}  // namespace

RunPrinter::RunPrinter(const ToolProfile& profile, Console& console)
    : profile_(profile), console_(console), onStderr_{console.in, console.err, console.err} {}

void RunPrinter::say(std::string_view text, TextSpan path) {
  frame::say(console_, text, path);
  heading_.clear();
}

void RunPrinter::startFile(bool first) {
  // In a window of its own, the files of a drop stand apart.
  if (!first && console_.ownWindow) say("\n");
}

void RunPrinter::sayPlain(const std::string& text) {
  console_.out << text;
  console_.out.flush();
}

void RunPrinter::banner() {
  Console& console = textOnStdout_ ? onStderr_ : console_;
  clearScreen(console);
  frame::say(console, std::string(profile_.banner.title) + "\n" + profile_.banner.credits + "\n\n");
}

void RunPrinter::prompt(bool again) {
  if (again) {
    say(std::string("\n") + profile_.prompt);
  } else {
    frame::say(textOnStdout_ ? onStderr_ : console_, profile_.prompt);
  }
}

void RunPrinter::printDiagnostics(const std::vector<Shown>& list) {
  console_.out.flush();  // keep the order of stdout and stderr on a shared console
  console_.err << diagnosticText(program(), list, console_.errWidth, console_.ownWindow, heading_);
  console_.err.flush();
}

void RunPrinter::printWarnings(const Warnings& warnings, std::size_t from) {
  const std::vector<Diagnostic>& list = warnings.list();
  std::vector<Shown> shown;
  for (std::size_t i = from; i < list.size(); ++i) shown.push_back({list[i], Severity::kWarning});
  printDiagnostics(shown);
}

void RunPrinter::printNote(const std::string& file, const std::string& message, TextSpan path) {
  printDiagnostics({{{file, 0, message}, Severity::kNote, path}});
}

bool RunPrinter::printFailure(const Failure& failure, const std::optional<FailedFile>& file) {
  if (failure.kind() == Failure::Kind::kNotFound) {
    const std::string name = printable(failure.where().file);
    if (textOnStdout_) {
      console_.err << "I can't find '" << name << "' file !!!\n";
      console_.err.flush();
    } else {
      say("I can't find '" + name + "' file !!!\n", {14, name.size()});
    }
    bool asksAgain = false;
    TextSpan folder;
    std::string next = nextStep(failure, file, asksAgain, folder);
    printNote("", next, folder);
    return asksAgain;
  }
  Diagnostic where = failure.where();
  if (console_.ownWindow && failure.commandAdviceAt() < where.message.size()) {
    // Explorer, where files are dropped and no command is typed.
    where.message.resize(failure.commandAdviceAt());
    if (!failure.adviceProgram().empty())
      where.message += ": drop it on " + failure.adviceProgram();
  }
  printDiagnostics({{where, Severity::kError}});
  // Said last, so that no one has to wonder what an error left behind. A
  // check never writes, and a file already replaced says so itself.
  if (file && file->untouched && !failure.isAfterWrite()) {
    // Among several files, of the one that failed: the others were taken
    // as they were.
    std::string name = nameOf(file->named).empty() ? file->named : nameOf(file->named);
    // In a window of its own, under the file the error named.
    printNote(console_.ownWindow ? failure.where().file : "",
              file->several ? "nothing was written for " + name + "; its files are as they were"
                            : "nothing was written; the files are as they were");
  }
  return false;
}

// The next step, for someone who cannot see the folder from here.
std::string RunPrinter::nextStep(const Failure& failure, const std::optional<FailedFile>& file,
                                 bool& asksAgain, TextSpan& folder) {
  const std::string& name = failure.where().file;
  std::string next;
  if (name.empty()) {
    next = "no name was typed";
  } else {
    next = "looked for it in ";
    std::string searched = fullFolderOf(name);
    folder = {next.size(), searched.size()};
    next += searched;
    if (failure.isHinted()) next += "; " + failure.where().message;
  }
  // Another name helps only when the file missing is the one named, not
  // one that the file named needs (the CAM file beside an info file).
  if (file && name == file->named) {
    next += binaryThere(name);
    if (file->mayAskAgain) {
      next +=
          "; drop the file into this window and press Enter, or press Enter alone to "
          "close it";
      asksAgain = true;
    }
  }
  return next;
}

// "; t.scr is there: ...": the binary file of the track that the info
// file `name`, not found, stands for, when it is there, and what giving
// it to the program does ("" when it is not there). A track's files come
// in pairs, and Explorer, which hides extensions, shows both as "t".
std::string RunPrinter::binaryThere(const std::string& name) {
  const ProgramFiles& own = profile_.own;
  std::string track = lowerCase(nameOf(name));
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

void RunPrinter::checkStdout() {
  console_.out.flush();
  if (!console_.out) {
    console_.out.clear();  // the not-found message would try again
    throw Failure("", kStdoutFailed);
  }
}

void RunPrinter::printChanges(const RunPlan& plan, const std::optional<ChangeList>& changes,
                              bool sayUnchanged) {
  if (!changes) return;
  // One write for the whole list: a line at a time costs a system call each.
  std::vector<Shown> notes;
  auto note = [&](const std::string& line) {
    notes.push_back({{plan.target(), 0, line}, Severity::kNote});
  };
  if (changes->same() && sayUnchanged) {
    // A build that changes nothing writes nothing: the closing report
    // that follows would read as if it had.
    note(plan.traits().writes ? "unchanged, so nothing was written" : "unchanged");
  }
  // A change the list has no words for is a change all the same.
  if (!changes->same() && changes->empty()) note("its bytes change, though no count or field does");
  for (const std::string& line : changes->shown()) note(line);
  if (!notes.empty()) printDiagnostics(notes);
}

void RunPrinter::printChangesUntold(const RunPlan& plan, const Failure& why) {
  // A file that is no file of its kind is said to be so; a failed call,
  // or a file too large to compare, says why.
  bool known = why.error() != 0 || why.kind() == Failure::Kind::kTooLarge;
  printNote(plan.target(),
            (known ? why.where().message
                   : std::string("cannot be read as ") + profile_.own.binary.name.text()) +
                ", so what " + (plan.traits().restores ? "going back" : "this build") +
                " changes cannot be told");
}

void RunPrinter::printKept(const RunPlan& plan, const std::vector<std::string>& kept) {
  if (kept.empty()) return;
  std::vector<std::string> names;
  names.reserve(kept.size());
  for (const std::string& k : kept) names.push_back(nameOf(k));
  printNote(plan.names.written,
            "the old " + nameOf(plan.names.written) + " is kept as " + listText(names));
}

void RunPrinter::printClosing(const RunPlan& plan, bool written, std::size_t warnings) {
  const RunNames& names = plan.names;
  if (warnings > 0) {
    std::size_t n = warnings;
    printNote(names.written, std::to_string(n) + (n == 1 ? " warning" : " warnings") +
                                 (written ? " above; the file was written as read"
                                          : " above; the file holds what it builds as read"));
  }
  if (plan.traits().restores) {
    say("\n" + backText(names) + infoStillHolds(plan) + "\nSee ya !\n");
  } else {
    // In a window of its own, a file just named above its notes, with its
    // folder, is named by its name alone: each path is shown once.
    std::string shown = names.written;
    if (console_.ownWindow && heading_ == names.written) shown = nameOf(names.written);
    shown = printable(shown);
    say("\nThe '" + shown + "' file for '" + printable(names.track) +
            "' track was generated !\nSee ya !\n",
        {6, shown.size()});
  }
  if (!console_.out) {
    console_.out.clear();
    throw Failure::afterWrite(
        names.written,
        std::string("was written, but its report could not be shown: ") + kStdoutFailed);
  }
}

// "\nt.sc_ still holds the edits ...": after going back, the info file of
// the track, when it is there, is as it was: its next build makes the
// file of the edits again. "" when it is not there.
std::string RunPrinter::infoStillHolds(const RunPlan& plan) {
  const ProgramFiles& own = profile_.own;
  if (plan.names.track.empty()) return "";
  Warnings quiet;  // a look around, not a file of the run
  FoundName info =
      findNoCase(folderOf(plan.names.written) + plan.names.track + own.info.extension.text, quiet);
  if (info.kind == FoundName::Kind::kMissing || pathKind(info.path) != PathKind::kFile) return "";
  std::string name = printable(nameOf(info.path));
  return "\n" + name + " still holds the edits: they go back into " +
         printable(nameOf(plan.names.written)) + " at its next save or build";
}

void RunPrinter::printNextEdit(const RunPlan& plan, bool key) {
  std::string text = printable(nameOf(plan.names.written));
  std::string binary = printable(nameOf(plan.names.read));
  say(std::string("Next: ") + (key ? "press " + std::string(1, kEditKey) + " to open " : "open ") +
      text + " in Notepad, edit it and save it: this window builds " + binary +
      " from it at each save\n");
}

void RunPrinter::printOpened(const std::string& path, const std::string& time,
                             const std::optional<Failure>& failure) {
  std::string name = printable(nameOf(path));
  if (!failure) {
    say("\n\n" + time + " " + name + " opened in Notepad\n");
    return;
  }
  say("\n\n" + time + " " + name + " was not opened in Notepad\n");
  printFailure(*failure, std::nullopt);
}

void RunPrinter::printCheck(const std::string& summary) { say(printable(summary) + "\n"); }

void RunPrinter::printCompared(const RunPlan& plan, bool changed) {
  std::string info = printable(plan.names.read), binary = printable(plan.names.compared);
  std::string next = "To write the text of " + binary +
                     " anyway, name a file for it: " + program() + " -o FILE " + binary;
  if (console_.ownWindow) {
    // Explorer, where files are dragged, not named: what to do there. The
    // binary file stands beside the info file, so its name is enough.
    binary = printable(nameOf(plan.names.compared));
    next = "To get the text of " + binary + " anyway, rename " +
           printable(nameOf(plan.names.read)) + ", then drop " + binary + " on " + program() +
           " again";
    // What the modder most likely came for: the edits built.
    if (changed) {
      next += "\nNext: to build " + binary + " from " + printable(nameOf(plan.names.read)) +
              ", drop " + printable(nameOf(plan.names.read)) + " on " + program();
    }
  }
  say((changed ? info + " does not build " + binary + " as it is: see above"
               : info + " builds " + binary + " unchanged") +
      "\nNothing was written. " + next + "\n");
}

void RunPrinter::printSummary(const std::array<std::size_t, kEndings>& counts, bool checking) {
  auto count = [&](Ending o) { return counts[static_cast<std::size_t>(o)]; };
  std::size_t done = count(Ending::kDone), remarks = count(Ending::kRemarks),
              same = count(Ending::kSame), different = count(Ending::kDifferent),
              failed = count(Ending::kFailed);
  std::size_t files = done + remarks + same + different + failed;
  if (files <= 1) return;
  std::string line = std::to_string(files) + " files: ";
  if (checking) {
    line += std::to_string(done) + " with nothing to report, " + std::to_string(remarks + failed) +
            " with errors or warnings";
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

std::string RunPrinter::watchingLine(const std::vector<WatchedFile>& files,
                                     const std::vector<std::string>& editable) const {
  // In a window of its own, the pause's line stays as it always is, under
  // the line that says what the window does meanwhile. From a console, one
  // line, or two where the window is too narrow for it (80 columns).
  std::string waiting = watchingText(files);
  if (console_.ownWindow) {
    if (!editable.empty()) {
      std::vector<std::string> names;
      names.reserve(editable.size());
      for (const std::string& path : editable) names.push_back(printable(nameOf(path)));
      waiting +=
          "\nPress " + std::string(1, kEditKey) + " to open " + listText(names) + " in Notepad.";
    }
    waiting += "\nPress Enter to close this window.";
  } else {
    const std::string end = "Press Enter or Ctrl-C to stop.";
    bool fits = console_.errWidth == 0 || waiting.size() + 1 + end.size() <= console_.errWidth;
    waiting += (fits ? " " : "\n") + end;
  }
  return waiting;
}

}  // namespace frame
