#include "frame/run_frame.h"

#include <exception>
#include <new>

#include "frame/file_names.h"

namespace frame {

RunNames deriveNames(const ToolProfile& profile, const std::string& infoName) {
  std::string folder = folderOf(infoName);
  std::string name = lowerAscii(nameOf(infoName));
  std::size_t cut = name.find(profile.infoExtension);
  if (cut == std::string::npos) {
    throw Failure(infoName, std::string("the info file name must end in ") + profile.infoExtension);
  }
  RunNames names;
  names.infoName = infoName;
  names.infoPath = infoName;
  names.trackName = name.substr(0, cut);
  names.outputName = folder + names.trackName + profile.outputExtension;
  return names;
}

RunNames locateInfo(const ToolProfile& profile, const std::string& infoName) {
  FoundName found = findNoCase(infoName);
  if (found.kind == FoundName::Kind::kMissing) throw Failure::notFound(infoName);
  RunNames names = deriveNames(profile, infoName);
  names.infoPath = found.path;
  return names;
}

RunNames startRun(const ToolProfile& profile, const std::vector<std::string>& names,
                  Console& console) {
  clearScreen(console);
  console.out << profile.title << "\n" << profile.credits << "\n\n";

  std::string infoName;
  if (!names.empty()) {
    infoName = names[0];
  } else {
    console.out << profile.prompt << std::flush;
    infoName = readInputLine(console);
  }
  return locateInfo(profile, infoName);
}

void finishRun(const RunNames& names, Console& console) {
  console.out << "\nThe '" << names.outputName << "' file for '" << names.trackName
              << "' track was generated !\nSee ya !\n"
              << std::flush;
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

// Runs `body`, printing the warnings it collected and any failure; returns
// the exit status: body's own, or 1 after a failure.
template <class Body>
int guarded(const ToolProfile& profile, Console& console, Body body) {
  Warnings warnings;
  Failure failure("", "");
  try {
    return body(warnings);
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

int convert(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  RunNames names = startRun(tool.profile, command.names, console);
  tool.converter(names, warnings)->write();
  printWarnings(tool.profile, warnings, console);
  finishRun(names, console);
  return 0;
}

int check(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  if (command.names.empty()) throw Failure("", "--check needs the name of an info file");
  RunNames names = locateInfo(tool.profile, command.names[0]);
  std::string summary = tool.converter(names, warnings)->summary();
  printWarnings(tool.profile, warnings, console);
  console.out << summary << "\n" << std::flush;
  return warnings.empty() ? 0 : 1;
}

int decode(const Tool& tool, const Command& command, Console& console, Warnings& warnings) {
  if (command.names.empty()) throw Failure("", "--decode needs the name of a file to decode");
  std::string text = tool.decoder(findNoCase(command.names[0]).path, warnings);
  printWarnings(tool.profile, warnings, console);
  console.out << text << std::flush;
  return 0;
}

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console) {
  const ToolProfile& profile = tool.profile;
  return guarded(profile, console, [&](Warnings& warnings) {
    Command command = parseCommand(profile.program, args);
    switch (command.mode) {
      case Command::Mode::kHelp:
        console.out << profile.usage << std::flush;
        return 0;
      case Command::Mode::kVersion:
        console.out << profile.title << "\n" << std::flush;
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
}

int runMain(const Tool& tool, int argc, char** argv) {
  Console console = systemConsole();
  return runTool(tool, commandLine(argc, argv), console);
}

}  // namespace frame
