#include "frame/run/run_inputs.h"

#include <algorithm>

#include "frame/base/ascii.h"
#include "frame/files/file_identity.h"
#include "frame/files/file_names.h"
#include "frame/files/os_file.h"

namespace frame {
namespace {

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

// The inputs a folder stands for: the info files in it (not in its
// subfolders), in name order; a failure when it cannot be listed or holds
// none.
void openFolder(const ProgramFiles& own, const std::string& name, std::vector<Input>& list) {
  std::string folder = inFolder(name, "");
  int error = 0;
  std::optional<std::vector<std::string>> entries = listFolder(folder, &error);
  if (!entries) {
    // A listing cut short is no listing: the files it left out would be
    // left out of the run without a word.
    list.push_back({name,
                    Failure::withError(name,
                                       "is a folder that cannot be listed (" + systemReason(error) +
                                           "), so its info files cannot be told: name them",
                                       error),
                    ""});
    return;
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
void takeEachOnce(std::vector<Input>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!list[j].taken() || list[j].failure) continue;
      if (sameFile(list[i].name, list[j].name)) {
        list[i].whyLeftOut = "is named twice in this run; it is taken once";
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
}

bool namesInfo(const ProgramFiles& own, const std::string& name) {
  return lowerAscii(nameOf(name)).find(own.info.extension.text) != std::string::npos;
}

// A binary file whose track's info file is built in the run too, in its
// folder, is left out: a track's files come in pairs.
void leaveOutPairedBinaries(const ProgramFiles& own, std::vector<Input>& list) {
  for (Input& input : list) {
    if (!input.taken() || namesInfo(own, input.name) ||
        !endsWith(lowerAscii(nameOf(input.name)), own.binary.extension.text)) {
      continue;
    }
    std::string track = trackOf(input.name, own.binary.extension.text);
    for (const Input& other : list) {
      if (!other.failure && namesInfo(own, other.name) &&
          trackOf(other.name, own.info.extension.text) == track &&
          sameFolder(input.name, other.name)) {
        input.whyLeftOut = "not decoded or compared: its info file '" + other.name +
                           "' is built in this run instead";
        break;
      }
    }
  }
}

}  // namespace

std::vector<Input> runInputs(const ToolProfile& profile, const Command& command,
                             const std::vector<std::string>& names) {
  std::vector<Input> list;
  for (const std::string& name : names) {
    // A folder is taken as named: what Explorer drops is named as it is.
    if (!command.traits().takesFolders || pathKind(name) != PathKind::kDirectory) {
      list.push_back({name, std::nullopt, ""});
    } else {
      openFolder(profile.own, name, list);
    }
  }
  takeEachOnce(list);
  if (command.traits().buildsFromInfo) leaveOutPairedBinaries(profile.own, list);
  return list;
}

namespace {

// Whether the name part `part` (lower case) holds an extension of either
// program's files: such a name was typed as the file it names.
bool holdsExtensionOfEither(const ToolProfile& profile, const std::string& part) {
  for (const ProgramFiles* files : {&profile.own, &profile.other}) {
    for (const FileKind* kind : {&files->info, &files->binary}) {
      if (part.find(kind->extension.text) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

void guessExtensions(const ToolProfile& profile, std::vector<std::string>& names) {
  for (std::string& name : names) {
    // "track7.v2" too: Explorer hides only the last extension.
    if (name.empty() || holdsExtensionOfEither(profile, lowerAscii(nameOf(name)))) continue;
    Warnings quiet;  // the plan looks again, and warns then
    if (findNoCase(name, quiet).kind != FoundName::Kind::kMissing) continue;
    std::string info = name + profile.own.info.extension.text;
    if (findNoCase(info, quiet).kind != FoundName::Kind::kMissing) name = info;
  }
}

void refuseOutputForSeveral(const Command& command, std::size_t names) {
  if (command.output && names > 1) {
    throw Failure("", "-o names the one file that a decode writes: give one name with it");
  }
}

}  // namespace frame
