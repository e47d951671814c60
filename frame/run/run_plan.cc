#include "frame/run/run_plan.h"

#include <string_view>

#include "frame/base/ascii.h"
#include "frame/base/lower_case.h"
#include "frame/files/file_identity.h"
#include "frame/files/file_names.h"
#include "frame/files/os_file.h"

namespace frame {
namespace {

bool holds(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string helpHint(const ToolProfile& profile) {
  return std::string("'") + profile.own.program + " --help' lists the options";
}

// The file that must be read: as found, or the not-found line.
std::string mustExist(const std::string& name, Warnings& warnings, FolderListings& listings) {
  FoundName found = findNoCase(name, warnings, &listings);
  if (found.kind == FoundName::Kind::kMissing) throw Failure::notFound(name);
  return found.path;
}

// Sets the file written: the one found for `path`, or a new one in its
// folders as found.
void placeWritten(RunPlan& plan, const std::string& path, Warnings& warnings) {
  FoundName found = findNoCase(path, warnings, &plan.listings);
  plan.targetExists = found.kind != FoundName::Kind::kMissing;
  if (plan.targetExists) {
    plan.names.written = found.path;
    return;
  }
  // A folder that does not exist: the file is made nowhere, and the create
  // says so, naming the folder.
  plan.names.written = placeNew(path, warnings, &plan.listings).value_or(path);
}

// -o never writes a file named as a binary file of either program or a
// backup of one, whether it exists or not (the name, and the name a link
// leads to): the text would stand where a program or the game looks for
// binary data, and the next run would refuse it as such.
void refuseBinaryName(const ToolProfile& profile, const std::string& output,
                      const std::string& written) {
  const std::string file = followLinks(written);
  for (const std::string& part : {lowerAscii(nameOf(output)), lowerAscii(nameOf(file))}) {
    for (const ProgramFiles* files : {&profile.own, &profile.other}) {
      const std::string binary = files->binary.extension.text;
      for (const char* kept : {"", ".bak", ".orig"}) {
        if (!endsWith(part, binary + kept)) continue;
        throw Failure(output, std::string("is ") + files->binary.name.text() +
                                  (*kept ? std::string(" kept as a backup") : std::string()) +
                                  ", which the text would replace: name an info file (" +
                                  profile.own.info.extension.text + ") after -o");
      }
    }
  }
}

// -o replaces an existing file only if it is text: its first block holds
// no NUL byte.
void refuseUnlessText(const ToolProfile& profile, const std::string& output,
                      const std::string& written) {
  const std::string file = followLinks(written);
  if (pathKind(file) != PathKind::kFile) return;  // a folder or a device: the replace refuses it
  File existing = File::openForReading(file);
  char block[4096];
  std::size_t got = existing.readFully(block, sizeof block);
  if (std::string_view(block, got).find('\0') != std::string_view::npos) {
    throw Failure(output,
                  "holds binary data (NUL bytes), not text, which the text would replace: name "
                  "an info file (" +
                      std::string(profile.own.info.extension.text) + ") after -o");
  }
}

// The backups of `file`, found as DOS finds names. One in the way (a
// folder, a device) stops the run: a .orig that could not be made would
// leave the game's own file unkept after the next build.
Backups backupsOf(const RunPlan& plan, const std::string& file, Warnings& warnings,
                  FolderListings& listings) {
  const std::string& target = plan.names.written;
  Backups backups;
  FoundName bak = findNoCase(file + ".bak", warnings, &listings);
  FoundName orig = findNoCase(file + ".orig", warnings, &listings);
  backups.bak = bak.path;
  if (orig.kind == FoundName::Kind::kMissing) backups.orig = orig.path;
  for (const FoundName* found : {&bak, &orig}) {
    if (found->kind == FoundName::Kind::kMissing) continue;
    PathKind kind = pathKind(found->path);
    // A .orig that is a link holds no copy of the game's file: kept only
    // as .bak, that file would be in none after the next build. Going back
    // from it takes what it leads to, and keeps nothing as .orig.
    const bool link = found == &orig && found->path != plan.names.read && isLink(found->path);
    if (kind == PathKind::kFile && !link) continue;
    throw Failure(target, "cannot keep the old file as " + nameOf(found->path) + ", which is " +
                              (link                           ? "a symbolic link"
                               : kind == PathKind::kDirectory ? "a folder"
                                                              : "not a file") +
                              ", so it is not replaced; --no-backup replaces it without "
                              "keeping it");
  }
  return backups;
}

void convertOrCheck(const ToolProfile& profile, RunPlan& plan, const std::string& part,
                    Warnings& warnings) {
  const ProgramFiles& own = profile.own;
  const std::string& name = plan.names.named;
  plan.names.read = mustExist(name, warnings, plan.listings);
  std::size_t cut = part.find(own.info.extension.text);
  if (cut == std::string::npos) {
    throw Failure(name, std::string("the info file name must end in ") + own.info.extension.text);
  }
  plan.names.track = part.substr(0, cut);
  std::string binaryName = plan.names.track + own.binary.extension.text;
  placeWritten(plan, folderOf(plan.names.read) + binaryName, warnings);
  plan.mayReplace = true;
  if (profile.binary == BinaryFile::kOldOneNeeded && !plan.targetExists) {
    throw Failure::notFound(folderOf(plan.names.read) + binaryName,
                            std::string(own.program) + " rewrites the track's existing " +
                                own.binary.name.noun +
                                ", keeping what it does not understand: put it beside the info "
                                "file");
  }
}

// The backup suffix that `part` (a lower-case name part) ends in after the
// binary extension: ".bak" or ".orig", or nullptr.
const char* backupSuffix(const ProgramFiles& own, const std::string& part) {
  for (const char* suffix : {".bak", ".orig"}) {
    std::string ending = std::string(own.binary.extension.text) + suffix;
    if (endsWith(part, ending) && part.size() > ending.size()) return suffix;
  }
  return nullptr;
}

// A backup given: the file it was kept from, beside it, gets it back.
// The backup is the source the user named: one that is no file is refused
// as such, before the backups of the file it goes back to are looked at.
// The file put back is found in any letter case; made anew, its name part
// is in lower case, as every name the programs make.
void restore(RunPlan& plan, const std::string& part, const char* suffix, Warnings& warnings) {
  plan.names.read = mustExist(plan.names.named, warnings, plan.listings);
  PathKind kind = pathKind(plan.names.read);
  if (kind != PathKind::kFile) {
    throw Failure(plan.names.read,
                  std::string("is ") +
                      (kind == PathKind::kDirectory ? "a folder"
                                                    : "not a regular file (a device, a pipe or a "
                                                      "socket?)") +
                      ", so nothing is put back from it");
  }
  std::string withoutSuffix = part.substr(0, part.size() - std::string(suffix).size());
  plan.names.track = withoutSuffix.substr(0, withoutSuffix.rfind('.'));
  placeWritten(plan, folderOf(plan.names.read) + withoutSuffix, warnings);
  plan.mayReplace = true;
}

// A decode with -o: to stdout (`-o -`), or into the file named, which it
// may replace.
void decodeToOutput(const ToolProfile& profile, RunPlan& plan, const std::string& part,
                    const std::string& output, Warnings& warnings) {
  const ProgramFiles& own = profile.own;
  if (output == "-") {
    plan.action = RunPlan::Action::kDecodeToStdout;
    plan.names.track = part.substr(0, part.find(own.binary.extension.text));
    return;
  }
  std::string outputPart = lowerCase(nameOf(output));
  plan.names.track = outputPart.substr(0, outputPart.find(own.info.extension.text));
  placeWritten(plan, output, warnings);
  plan.mayReplace = true;
  if (plan.targetExists && sameFile(plan.names.written, plan.names.read)) {
    throw Failure(output,
                  "is the file being decoded, which the text would replace: name a new file "
                  "after -o, or leave -o out to write the text beside it");
  }
  refuseBinaryName(profile, output, plan.names.written);
  if (!plan.targetExists) return;
  refuseUnlessText(profile, output, plan.names.written);
}

void decode(const ToolProfile& profile, RunPlan& plan, const std::string& part,
            const std::optional<std::string>& output, bool dropped, Warnings& warnings) {
  const ProgramFiles& own = profile.own;
  const std::string& name = plan.names.named;
  plan.names.read = mustExist(name, warnings, plan.listings);
  if (pathKind(plan.names.read) == PathKind::kDirectory) {
    throw Failure(name, "is a folder: --decode takes a file, not the files in a folder");
  }
  if (output) {
    decodeToOutput(profile, plan, part, *output, warnings);
    return;
  }
  std::size_t cut = part.find(own.binary.extension.text);
  if (cut == std::string::npos) {
    throw Failure(name, std::string("the name does not end in ") + own.binary.extension.text +
                            ", so the info file cannot be named after it: name it with -o FILE");
  }
  plan.names.track = part.substr(0, cut);
  placeWritten(plan, folderOf(plan.names.read) + plan.names.track + own.info.extension.text,
               warnings);
  if (!plan.targetExists) return;
  if (!dropped) {
    throw Failure(plan.names.written,
                  "exists already, and a decode never replaces an info file: remove or rename "
                  "it, or name another file with -o FILE (-o - shows the text here)");
  }
  // The info file is there: build it in thought and compare.
  plan.action = RunPlan::Action::kCompare;
  plan.names.compared = plan.names.read;
  plan.names.read = plan.names.written;
  plan.names.written.clear();
}

// Refuses a file of the other program, naming the program that takes it.
void refuseOtherProgram(const ProgramFiles& other, const std::string& name,
                        const std::string& part) {
  auto refuse = [&](const std::string& what) {
    throw Failure(name, what + ": run " + other.program + " on it")
        .withCommandAdvice(what.size(), other.program);
  };
  if (holds(part, other.info.extension.text)) {
    refuse(std::string("is ") + other.info.name.text() + ", which " + other.program + " reads");
  }
  if (endsWith(part, other.binary.extension.text)) {
    refuse(std::string("is ") + other.binary.name.text() + ", which " + other.program +
           " writes and decodes");
  }
  if (backupSuffix(other, part) != nullptr) {
    refuse(std::string("is a backup of ") + other.binary.name.text() + ", which " + other.program +
           " puts back");
  }
}

// What the name part `part` (lower case) says the user meant in `mode`: a
// backup is put back; a file of the program's own binary kind is decoded
// (a file dropped on the program); a file of the other program is refused,
// also by --decode, which would only find that it is none of its own.
RunPlan::Action actionFor(const ToolProfile& profile, Command::Mode mode, const std::string& name,
                          const std::string& part) {
  const ProgramFiles& own = profile.own;
  const bool checking = mode == Command::Mode::kCheck;
  if (mode != Command::Mode::kDecode && backupSuffix(own, part) != nullptr) {
    return checking ? RunPlan::Action::kCheckRestore : RunPlan::Action::kRestore;
  }
  if (!holds(part, own.info.extension.text)) {
    if (!endsWith(part, own.binary.extension.text)) {
      refuseOtherProgram(profile.other, name, part);
    } else if (mode == Command::Mode::kConvert) {
      return RunPlan::Action::kDecode;
    }
  }
  if (mode == Command::Mode::kDecode) return RunPlan::Action::kDecode;
  return checking ? RunPlan::Action::kCheck : RunPlan::Action::kConvert;
}

// The refusals and backups of the file the plan replaces.
void planReplace(RunPlan& plan, const Command& command, Warnings& warnings) {
  // A link (or a hard link) may make the file written the file read. Going
  // back to a backup that is the file itself changes nothing, and says so.
  if (plan.targetExists && !plan.traits().restores && sameFile(plan.target(), plan.names.read)) {
    throw Failure(plan.target(),
                  "is the file this run reads, under another name (a link?), so it is not "
                  "replaced");
  }
  // A check works them out too: a backup that cannot be made is a refusal
  // it must foresee.
  const bool backedUp = command.backup && plan.targetExists && plan.mayReplace;
  if (!backedUp && !plan.traits().writes) return;
  // Its links followed once, for the backups and the plan's look alike.
  std::optional<FileId> id;
  const std::string file = followLinks(plan.names.written, id);
  if (backedUp) plan.backups = backupsOf(plan, file, warnings, plan.listings);
  if (plan.traits().writes) plan.seen = SeenTarget::found(file, id);
}

}  // namespace

RunPlan planRun(const ToolProfile& profile, const Command& command, const std::string& name,
                Warnings& warnings) {
  // No name typed: no other refusal stands before that.
  if (name.empty()) throw Failure::notFound(name);
  RunPlan plan;
  plan.names.named = name;
  // The names the run makes are in lower case, every letter of them.
  std::string part = lowerCase(nameOf(name));
  plan.action = actionFor(profile, command.mode, name, part);
  if (command.output && plan.action != RunPlan::Action::kDecode) {
    const std::string what = "-o names the file that --decode writes";
    throw Failure("", what + "; " + helpHint(profile)).withCommandAdvice(what.size());
  }
  if (plan.traits().restores) {
    restore(plan, part, backupSuffix(profile.own, part), warnings);
  } else if (plan.action == RunPlan::Action::kDecode) {
    decode(profile, plan, part, command.output, command.mode != Command::Mode::kDecode, warnings);
  } else {
    convertOrCheck(profile, plan, part, warnings);
  }
  planReplace(plan, command, warnings);
  return plan;
}

ActionTraits RunPlan::traits() const {
  // A switch, not a table: an action left out does not compile (-Wswitch).
  // clang-format off
  switch (action) {        // reads info  writes  restores
    case Action::kConvert:        return {true,  true,  false};
    case Action::kCheck:          return {true,  false, false};
    case Action::kDecode:         return {false, true,  false};
    case Action::kCompare:        return {true,  false, false};
    case Action::kDecodeToStdout: return {false, false, false};
    case Action::kRestore:        return {false, true,  true};
    case Action::kCheckRestore:   return {false, false, true};
  }
  // clang-format on
  return {false, false, false};
}

}  // namespace frame
