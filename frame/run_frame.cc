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

RunNames startRun(const ToolProfile& profile, const std::vector<std::string>& args,
                  Console& console) {
  clearScreen(console);
  console.out << profile.title << "\n" << profile.credits << "\n\n";

  std::string infoName;
  std::size_t first = !args.empty() && args[0] == "--" ? 1 : 0;
  if (args.size() > first) {
    infoName = args[first];
  } else {
    console.out << profile.prompt << std::flush;
    infoName = readInputLine(console);
  }

  FoundName found = findNoCase(infoName);
  if (found.kind == FoundName::Kind::kMissing) throw Failure::notFound(infoName);
  RunNames names = deriveNames(profile, infoName);
  names.infoPath = found.path;
  return names;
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
    console.out << "I can't find '" << failure.where().file << "' file !!!\n" << std::flush;
    return;
  }
  console.out.flush();
  console.err << formatDiagnostic(profile.program, failure.where(), false) << "\n" << std::flush;
}

// Runs `body`, printing the warnings it collected and any failure; returns
// the exit status.
template <class Body>
int guarded(const ToolProfile& profile, Console& console, Body body) {
  Warnings warnings;
  Failure failure("", "");
  try {
    body(warnings);
    return 0;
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

}  // namespace

int runTool(const Tool& tool, const std::vector<std::string>& args, Console& console) {
  const ToolProfile& profile = tool.profile;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    console.out << profile.usage << std::flush;
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    console.out << profile.title << "\n" << std::flush;
    return 0;
  }
  if (!args.empty() && args[0] == "--decode") {
    return guarded(profile, console, [&](Warnings& warnings) {
      if (args.size() < 2) throw Failure("", "--decode needs the name of a file to decode");
      std::string text = tool.decoder(findNoCase(args[1]).path, warnings);
      printWarnings(profile, warnings, console);
      console.out << text << std::flush;
    });
  }
  return guarded(profile, console, [&](Warnings& warnings) {
    RunNames names = startRun(profile, args, console);
    tool.writer(names, warnings);
    printWarnings(profile, warnings, console);
    finishRun(names, console);
  });
}

int runMain(const Tool& tool, int argc, char** argv) {
  Console console = systemConsole();
  return runTool(tool, commandLine(argc, argv), console);
}

}  // namespace frame
