#include "frame/run_frame.h"

#include <csignal>
#include <exception>
#include <new>

#include "frame/file_names.h"
#include "frame/safe_output.h"

#ifndef OQ_VERSION
#define OQ_VERSION "unknown"
#endif

namespace frame {
namespace {

void printBanner(const ToolProfile& profile, Console& console) {
  clearScreen(console);
  console.out << profile.banner.title << "\n" << profile.banner.credits << "\n\n";
}

}  // namespace

std::string startRun(const ToolProfile& profile, const std::vector<std::string>& names,
                     Console& console) {
  printBanner(profile, console);
  if (!names.empty()) return names[0];
  console.out << profile.prompt << std::flush;
  return typedName(readInputLine(console));
}

void finishRun(const RunNames& names, Console& console) {
  console.out << "\nThe '" << printable(names.written) << "' file for '" << printable(names.track)
              << "' track was generated !\nSee ya !\n"
              << std::flush;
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

// One run of a tool over a console: the warnings it collected, printed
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
    printFailure(tool_.profile, failure, console_);
    return 1;
  }

  int start(const Command& command);

 private:
  int convert(const RunPlan& plan);
  int check(const RunPlan& plan);
  int decodeToFile(const RunPlan& plan);
  int decodeToStdout(const RunPlan& plan);

  // Prints the warnings not printed yet on stderr, one per line.
  void printWarnings() {
    console_.out.flush();  // keep the order of stdout and stderr on a shared console
    const std::vector<Diagnostic>& list = warnings_.list();
    for (; printed_ < list.size(); ++printed_) {
      console_.err << formatDiagnostic(tool_.profile.own.program, list[printed_], true) << "\n";
    }
    console_.err.flush();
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

  // The closing report, after the file was written: a failure to show it
  // says that the file is in place.
  void report(const RunNames& names) {
    finishRun(names, console_);
    if (!console_.out) {
      console_.out.clear();
      throw Failure(names.written, std::string("was written, but its report could not be shown: ") +
                                       kStdoutFailed);
    }
  }

  static void printFailure(const ToolProfile& profile, const Failure& failure, Console& console);

  const Tool& tool_;
  Console& console_;
  Warnings warnings_;
  std::size_t printed_ = 0;
};

// Prints a failure: the not-found message on stdout, anything else on stderr.
void Run::printFailure(const ToolProfile& profile, const Failure& failure, Console& console) {
  if (failure.kind() == Failure::Kind::kNotFound) {
    console.out << "I can't find '" << printable(failure.where().file) << "' file !!!\n"
                << std::flush;
    return;
  }
  console.out.flush();
  console.err << formatDiagnostic(profile.own.program, failure.where(), false) << "\n"
              << std::flush;
}

// Names after the first are not used; say so, so that a second file dropped
// on the program is never dropped silently.
void warnAboutFurtherNames(const Command& command, Warnings& warnings) {
  if (command.names.size() < 2) return;
  std::vector<std::string> further;
  for (std::size_t i = 1; i < command.names.size(); ++i) {
    further.push_back("'" + printable(command.names[i]) + "'");
  }
  warnings.add("", 0,
               "one file is taken per run, the first named; " + listText(further) +
                   (command.names.size() == 2 ? " is" : " are") + " not used");
}

int Run::start(const Command& command) {
  const ToolProfile& profile = tool_.profile;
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
  warnAboutFurtherNames(command, warnings_);
  // A check, and a decode to stdout, print no screen, banner or prompt:
  // their output is for scripts.
  bool plain =
      command.mode == Command::Mode::kCheck || (command.output == "-" && !command.names.empty());
  std::string name = plain ? command.names[0] : startRun(profile, command.names, console_);
  RunPlan plan = planRun(profile, command.mode, name, command.output, warnings_);
  switch (plan.action) {
    case RunPlan::Action::kCheck:
      return check(plan);
    case RunPlan::Action::kDecode:
      return decodeToFile(plan);
    case RunPlan::Action::kDecodeToStdout:
      return decodeToStdout(plan);
    case RunPlan::Action::kConvert:
      break;
  }
  return convert(plan);
}

int Run::convert(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = tool_.converter(plan, warnings_);
  printWarnings();
  checkStdout();  // before the replace: a failed run leaves every file as it was
  conversion->write();
  report(plan.names);
  return 0;
}

int Run::check(const RunPlan& plan) {
  std::string summary = tool_.converter(plan, warnings_)->summary();
  SafeOutputFile::checkTarget(plan.names.written);
  printWarnings();
  console_.out << printable(summary) << "\n" << std::flush;
  return warnings_.empty() ? 0 : 1;
}

int Run::decodeToStdout(const RunPlan& plan) {
  std::string text = tool_.decoder(plan.names.read, warnings_);
  printWarnings();
  console_.out << text << std::flush;
  return 0;
}

// The decoded text, into the info file named after the binary file (an
// existing one is never replaced: it may hold the user's own comments) or
// into the file of -o (replaced: it was named on purpose).
int Run::decodeToFile(const RunPlan& plan) {
  std::string text = tool_.decoder(plan.names.read, warnings_);
  SafeOutputFile out(plan.names.written);
  out.write(text);
  printWarnings();
  checkStdout();
  if (plan.mayReplace) {
    out.commit();
  } else {
    out.commitNew();
  }
  report(plan.names);
  return 0;
}

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console) {
  Run run(tool, console);
  int status = run.guarded([&] { return run.start(parseCommand(tool.profile.own.program, args)); });
  holdWindow(console);
  return status;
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
    console.err << formatDiagnostic(tool.profile.own.program, f.where(), false) << "\n"
                << std::flush;
    holdWindow(console);
    return 1;
  }
  return runTool(tool, args, console);
}

}  // namespace frame
