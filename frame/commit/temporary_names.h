// The names of the temporary files beside a file being replaced, each
// saying what it holds, so that a leftover of a run killed outright can be
// told by anyone who finds it: `.oq-ROLE-XXXXXXXX.NAME.tmp`, with NAME the
// file it belongs to and XXXXXXXX eight random hex digits.
//
//   new   the new NAME, written in full but never put in place: may be
//         deleted
//   bak   a copy of NAME made as its backup, never put in place: may be
//         deleted
//   held  the NAME.bak that a run replaced and held until its replace was
//         done: the only copy of that backup; rename it to NAME.bak to keep
//         it, or delete it
#ifndef FRAME_COMMIT_TEMPORARY_NAMES_H_
#define FRAME_COMMIT_TEMPORARY_NAMES_H_

#include <optional>
#include <string>
#include <vector>

namespace frame {

enum class TemporaryRole { kNew, kBackup, kHeldBackup };

// A fresh temporary name for `name` in the role given.
std::string temporaryName(TemporaryRole role, const std::string& name);

// The temporaries of `name` among `entries` (names in one folder), letter
// case ignored, with their roles.
struct Leftover {
  std::string entry;
  TemporaryRole role;
};
std::vector<Leftover> leftoversOf(const std::vector<std::string>& entries, const std::string& name);

// What a leftover of `name` in `role` holds, and what to do with it.
// `alsoAs`: another name of the same file (a held .bak that a kill left
// while NAME.bak or NAME.orig was still that file), so that it is not the
// only copy; empty when it is.
std::string leftoverText(TemporaryRole role, const std::string& name,
                         const std::string& alsoAs = "");

}  // namespace frame

#endif  // FRAME_COMMIT_TEMPORARY_NAMES_H_
