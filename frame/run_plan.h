// The plan of a run: for the name given, what the run does, which file it
// reads, which file it writes and whether a file there may be replaced.
// Decided in one place, before anything is read or written, so that every
// mode names its files by the same rules and --check can foresee every
// refusal that a run would make.
//
// The rules, for the program's own files (`info`, `binary` of ToolProfile):
// - A name whose name part holds the info extension (in any letter case) is
//   an info file: it is converted (or checked). Its track is the name part
//   lower-cased (A to Z) and cut at the first info extension; the file
//   written is the track + the binary extension, in the folder of the info
//   file as found. "Tracks/Track7.SC_" writes "Tracks/track7.scr".
// - A name whose name part ends in the binary extension is decoded (as a
//   file dropped on the program is): into the info file named after it,
//   beside it; into the file of -o, replaced if it exists; or to standard
//   output with `-o -`. When the info file named after it exists, that file
//   is never replaced: the run compares instead (kCompare) what the info
//   file builds with the binary file given, which is what a modder who
//   drops both wants to know. --decode takes any name and derives the info
//   file the same way, but an existing one is then an error.
// - A name whose name part ends in the binary extension and ".bak" or
//   ".orig" (in any letter case) is a backup: a build or a drop puts it
//   back (kRestore), a check says what that would change (kCheckRestore).
//   The file written is the name without ".bak" or ".orig", beside the
//   backup, as found; it may be missing (it is then made). The file
//   replaced is kept as a build keeps it: NAME.bak, and NAME.orig only if
//   there is none. So going back to NAME.bak twice is no change at all,
//   and NAME.orig stays the game's own file.
// - A file of the other program is refused, naming the program that takes
//   it. -o goes with a decode only.
// - -o never names the file being decoded (the same file by any name: its
//   identity is compared, not the strings), and replaces an existing file
//   only if it reads as text: no NUL byte in its first block, and not named
//   as an SCR or CAM file of either program or as a backup of one
//   (.scr.bak, .cam.orig, ...). The text would replace a binary file for
//   good.
// - A .bak or .orig that is in the way (a folder, say) stops a run that
//   would make it, and its check, rather than leaving the file unkept.
// - Every name is found as DOS finds names (file_names.h): the file read
//   must exist, or the run ends with the not-found line; the file written
//   is the one found, or a new one in its folders as found. A program that
//   rewrites its binary file (quarvel keeps the tail of its CAM file) needs
//   that file to exist as well.
#ifndef FRAME_RUN_PLAN_H_
#define FRAME_RUN_PLAN_H_

#include <optional>
#include <string>

#include "frame/command.h"
#include "frame/diagnostic.h"
#include "frame/safe_output.h"
#include "frame/tool_profile.h"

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
struct ActionKind {
  bool buildsInfo;  // builds an info file, stamped before it is read: a change while it is
                    // read stops the build
  bool writes;      // writes a file: the commit is held to what the plan saw there
  bool restores;    // puts a backup back, or tells what that would change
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

  ActionKind kind() const;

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

#endif  // FRAME_RUN_PLAN_H_
