#include "frame/run_frame.h"

#include <exception>
#include <new>

#include "frame/file_names.h"
#include "frame/safe_output.h"

#ifndef OQ_VERSION
#define OQ_VERSION "unknown"
#endif

namespace frame {
namespace {

// `name`'s folder as typed, and its name part lower-cased and cut at the
// first `from`: the track. Throws `missing` when there is no `from`.
RunNames derive(const std::string& name, const char* from, const char* to,
                const std::string& missing) {
  std::string part = lowerAscii(nameOf(name));
  std::size_t cut = part.find(from);
  if (cut == std::string::npos) throw Failure(name, missing);
  RunNames names;
  names.infoName = name;
  names.infoPath = name;
  names.trackName = part.substr(0, cut);
  names.outputName = folderOf(name) + names.trackName + to;
  return names;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

RunNames deriveNames(const ToolProfile& profile, const std::string& infoName) {
  return derive(infoName, profile.infoExtension, profile.outputExtension,
                std::string("the info file name must end in ") + profile.infoExtension);
}

RunNames deriveDecodeNames(const ToolProfile& profile, const std::string& binaryName) {
  return derive(binaryName, profile.outputExtension, profile.infoExtension,
                std::string("the name does not end in ") + profile.outputExtension +
                    ", so the info file cannot be named after it: name it with -o FILE");
}

RunNames locateInfo(const ToolProfile& profile, const std::string& infoName, Warnings& warnings) {
  FoundName found = findNoCase(infoName, warnings);
  if (found.kind == FoundName::Kind::kMissing) throw Failure::notFound(infoName);
  RunNames names = deriveNames(profile, infoName);
  names.infoPath = found.path;
  return names;
}

namespace {

void printBanner(const ToolProfile& profile, Console& console) {
  clearScreen(console);
  console.out << profile.title << "\n" << profile.credits << "\n\n";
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
  console.out << "\nThe '" << printable(names.outputName) << "' file for '"
              << printable(names.trackName) << "' track was generated !\nSee ya !\n"
              << std::flush;
}

std::string versionText(const ToolProfile& profile) {
  return std::string(profile.title) +
         "\n"
         "Ostrel and Quarvel " OQ_VERSION
         "\n"
         "Copyright (c) 2026 the Ostrel and Quarvel developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

// Prints the warnings of a run on stderr, one per line.
void printWarnings(const ToolProfile& profile, const Warnings& warnings, Console& console) {
  console.out.flush();  // keep the order of stdout and stderr on a shared console
  for (const Diagnostic& d : warnings.list()) {
    console.err << formatDiagnostic(profile.program, d, true) << "\n";
  }
  console.err.flush();
}

// Prints a failure: the not-found message on stdout, anything else on stderr.
void printFailure(const ToolProfile& profile, const Failure& failure, Console& console) {
  if (failure.kind() == Failure::Kind::kNotFound) {
    console.out << "I can't find '" << printable(failure.where().file) << "' file !!!\n"
                << std::flush;
    return;
  }
  console.out.flush();
  console.err << formatDiagnostic(profile.program, failure.where(), false) << "\n" << std::flush;
}

// Fails when anything written to stdout so far could not be written (a full
// disk, a closed output): a report that was not seen is no success.
void checkOutput(Console& console) {
  console.out.flush();
  if (!console.out) {
    console.out.clear();  // the not-found message would try again
    throw Failure("", "cannot write to standard output (is the disk full, or the output closed?)");
  }
}

// Runs `body`, printing the warnings it collected and any failure; returns
// the exit status: body's own, or 1 after a failure.
template <class Body>
int guarded(const ToolProfile& profile, Console& console, Body body) {
  Warnings warnings;
  Failure failure("", "");
  try {
    int status = body(warnings);
    checkOutput(console);
    return status;
  } catch (const Failure& f) {
    failure = f;
  } catch (const std::bad_alloc&) {
    failure = Failure("", "out of memory");
  } catch (const std::exception& e) {
    failure = Failure("", std::string("internal error: ") + e.what());
  }
  printWarnings(profile, warnings, console);
  printFailure(profile, failure, console);
  return 1;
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

// What the names say the user meant: a conversion given a file of the
// program's own binary kind decodes it (a file dropped on the program); a
// file of the other program is refused with its name.
Command resolve(const ToolProfile& profile, Command command) {
  bool names = command.mode == Command::Mode::kConvert || command.mode == Command::Mode::kCheck;
  if (names && !command.names.empty()) {
    const std::string& first = command.names[0];
    std::string part = lowerAscii(nameOf(first));
    if (part.find(profile.infoExtension) == std::string::npos) {
      if (command.mode == Command::Mode::kConvert && endsWith(part, profile.outputExtension)) {
        command.mode = Command::Mode::kDecode;
      } else if (part.find(profile.otherInfoExtension) != std::string::npos) {
        throw Failure(first, std::string("is ") + profile.otherInfoKind + ", which " +
                                 profile.otherProgram + " reads: run " + profile.otherProgram +
                                 " on it");
      } else if (endsWith(part, profile.otherOutputExtension)) {
        throw Failure(first, std::string("is ") + profile.otherOutputKind + ", which " +
                                 profile.otherProgram + " writes and decodes: run " +
                                 profile.otherProgram + " on it");
      }
    }
  }
  if (command.output && command.mode != Command::Mode::kDecode) {
    throw Failure("", std::string("-o names the file that --decode writes; '") + profile.program +
                          " --help' lists the options");
  }
  return command;
}

int decodeToFile(const Tool& tool, const Command& command, Console& console, Warnings& warnings);

int convert(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  std::string infoName = startRun(tool.profile, command.names, console);
  if (command.names.empty()) {
    // A name typed (or a file dragged into the window) at the prompt is
    // taken as one on the command line would be.
    Command typed = resolve(tool.profile, Command{Command::Mode::kConvert, {infoName}, {}});
    if (typed.mode == Command::Mode::kDecode) return decodeToFile(tool, typed, console, warnings);
  }
  RunNames names = locateInfo(tool.profile, infoName, warnings);
  tool.converter(names, warnings)->write();
  printWarnings(tool.profile, warnings, console);
  finishRun(names, console);
  return 0;
}

int check(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  if (command.names.empty()) throw Failure("", "--check needs the name of an info file");
  RunNames names = locateInfo(tool.profile, command.names[0], warnings);
  std::string summary = tool.converter(names, warnings)->summary();
  printWarnings(tool.profile, warnings, console);
  console.out << summary << "\n" << std::flush;
  return warnings.empty() ? 0 : 1;
}

// The decoded text of the first name, to stdout.
int decodeToStdout(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  FoundName binary = findNoCase(command.names[0], warnings);
  std::string text = tool.decoder(binary.path, warnings);
  printWarnings(tool.profile, warnings, console);
  console.out << text << std::flush;
  return 0;
}

// The decoded text of the first name, into the info file named after it (an
// existing one is never replaced: it may hold the user's own comments) or
// into the file of -o (replaced: it was named on purpose).
int decodeToFile(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  const ToolProfile& profile = tool.profile;
  FoundName binary = findNoCase(command.names[0], warnings);
  if (binary.kind == FoundName::Kind::kMissing) throw Failure::notFound(command.names[0]);
  RunNames names;
  if (command.output) {
    std::string part = lowerAscii(nameOf(*command.output));
    names.infoName = names.infoPath = command.names[0];
    names.trackName = part.substr(0, part.find(profile.infoExtension));
    names.outputName = *command.output;
  } else {
    names = deriveDecodeNames(profile, command.names[0]);
  }
  FoundName target = findNoCase(names.outputName, warnings);
  if (target.kind != FoundName::Kind::kMissing) {
    names.outputName = target.path;
    if (!command.output) {
      throw Failure(names.outputName,
                    "exists already, and a decode never replaces an info file: remove or rename "
                    "it, or name another file with -o FILE (-o - shows the text here)");
    }
  }

  std::string text = tool.decoder(binary.path, warnings);
  SafeOutputFile out(names.outputName);
  out.write(text);
  if (command.output) {
    out.commit();
  } else {
    out.commitNew();
  }
  printWarnings(profile, warnings, console);
  finishRun(names, console);
  return 0;
}

int decode(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  if (command.names.empty()) throw Failure("", "--decode needs the name of a file to decode");
  if (command.output && *command.output == "-") {
    return decodeToStdout(tool, command, console, warnings);
  }
  printBanner(tool.profile, console);
  return decodeToFile(tool, command, console, warnings);
}

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console) {
  const ToolProfile& profile = tool.profile;
  int status = guarded(profile, console, [&](Warnings& warnings) {
    Command command = resolve(profile, parseCommand(profile.program, args));
    warnAboutFurtherNames(command, warnings);
    switch (command.mode) {
      case Command::Mode::kHelp:
        console.out << profile.usage << std::flush;
        return 0;
      case Command::Mode::kVersion:
        console.out << versionText(profile) << std::flush;
        return 0;
      case Command::Mode::kCheck:
        return check(tool, command, console, warnings);
      case Command::Mode::kDecode:
        return decode(tool, command, console, warnings);
      case Command::Mode::kConvert:
        break;
    }
    return convert(tool, command, console, warnings);
  });
  holdWindow(console);
  return status;
}

int runMain(const Tool& tool, int argc, char** argv) {
  Console console = systemConsole();
  std::vector<std::string> args;
  try {
    args = commandLine(argc, argv);  // Windows: names that are not valid UTF-16 are refused
  } catch (const Failure& f) {
    printFailure(tool.profile, f, console);
    holdWindow(console);
    return 1;
  }
  return runTool(tool, args, console);
}

}  // namespace frame
