// The plan of a run for one name (planRun()): what the run does, which file
// it reads, which it writes and whether a file there may be replaced,
// decided before anything is read or written, so that every mode names its
// files by the same rules and --check foresees every refusal of a run.
//
// The rules, for the program's own files (`info`, `binary` of ToolProfile);
// every name found as DOS finds names (file_names.h), letter case aside:
// - A name part holding the info extension is an info file, converted or
//   checked. Its track is the name part lower-cased and cut at the first
//   info extension; the file written is track + binary extension, beside
//   the info file as found: "Tracks/Track7.SC_" writes "Tracks/track7.scr".
//   A program that rewrites its binary file (quarvel keeps the tail of its
//   CAM file) needs that file to exist.
// - A name part ending in the binary extension is decoded (a file dropped
//   on the program): into the info file named after it, beside it; into
//   the file of -o, replaced if it exists; or to stdout with `-o -`. When
//   that info file exists it is never replaced: the run compares instead
//   (kCompare) what it builds with the binary file given. --decode takes
//   any name, and an existing info file is then an error.
// - A binary name followed by ".bak" or ".orig" is a backup: a build or a
//   drop puts it back (kRestore), a check says what that would change
//   (kCheckRestore), into the name without the suffix, beside it.
// - A file replaced is kept as NAME.bak, and as NAME.orig only if there is
//   none, so NAME.orig stays the game's own file (not with --no-backup). A
//   .bak or .orig in the way (a folder) stops the run and its check.
// - A file of the other program is refused, naming the program that takes
//   it. -o goes with a decode only; it never names the file decoded (by
//   identity, not by string), and replaces only a file that reads as text:
//   no NUL in its first block, and not named as a binary file of either
//   program or a backup of one.
// - The file read must exist, or the run ends with the not-found line; the
//   file written is the one found, or a new one in its folders as found.
#ifndef FRAME_RUN_RUN_PLAN_H_
#define FRAME_RUN_RUN_PLAN_H_

#include <optional>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/commit/safe_output.h"
#include "frame/files/folder_listings.h"
#include "frame/run/command.h"
#include "frame/run/tool_profile.h"

namespace frame {

// The names of one run, in the direction of the run: a conversion reads an
// info file and writes a binary file, a decode the other way round.
struct RunNames {
  std::string named;     // the input exactly as given: in the not-found line
  std::string read;      // the file read, as found on disk
  std::string track;     // lower case, without folder or extension: "track7"
  std::string written;   // the file written, as found or as it will be made; "" for stdout
                         // and for a compare
  std::string compared;  // a compare: the binary file given, which the build of `read` is
                         // compared with; "" otherwise
};

// What an action is, as the steps of a run ask it: one row for each action
// (run_plan.cc), so that an action is told in one place.
struct ActionTraits {
  bool readsInfo;  // reads an info file (to build from it or to check it), stamped
                   // before it is read: a change while it is read stops the run
  bool writes;     // writes a file: the commit is held to what the plan saw there
  bool restores;   // puts a backup back, or tells what that would change
};

struct RunPlan {
  enum class Action {
    kConvert,         // info file -> binary file
    kCheck,           // info file read as a conversion would, nothing written
    kDecode,          // binary file -> info file
    kDecodeToStdout,  // binary file -> standard output
    kCompare,         // info file read as a check would, its build compared with the
                      // binary file given; nothing written
    kRestore,         // a backup -> the binary file it was kept from
    kCheckRestore,    // what kRestore would change; nothing written
  };
  Action action = Action::kConvert;
  RunNames names;             // kRestore: `read` is the backup
  bool targetExists = false;  // a file is there, at target()
  bool mayReplace = false;    // ... and the run may replace it
  // Where the file replaced is kept (safe_output.h): beside the file the
  // target is, its links followed, as NAME.bak, and as NAME.orig when there
  // is none yet, both found as DOS finds names. Empty with --no-backup, and
  // when nothing would be replaced. A check works them out too, and writes
  // nothing.
  Backups backups;
  // What stood at `names.written` when the run was planned: the commit
  // replaces that file and no other, and gives a name that was free only if
  // it still is (safe_output.h).
  SeenTarget seen;
  // The folders the plan listed, as it found them: the check of the target
  // tells the leftovers beside it from the same listing
  // (SafeOutputFile::checkTarget).
  FolderListings listings;

  ActionTraits traits() const;

  // The file that a conversion is made over: the one it writes, or the
  // binary file a compare sets its build beside.
  const std::string& target() const {
    return action == Action::kCompare ? names.compared : names.written;
  }
};

// The plan for `name`, one of the names of `command` (whose mode is
// kConvert, kCheck or kDecode, and whose -o and --no-backup count). Throws
// Failure for every refusal, kNotFound when a file that must be read does
// not exist. Warnings of the look-up (a folder that cannot be listed) go to
// `warnings`.
RunPlan planRun(const ToolProfile& profile, const Command& command, const std::string& name,
                Warnings& warnings);

}  // namespace frame

#endif  // FRAME_RUN_RUN_PLAN_H_
