// The inputs of a run: the names given or typed, made into the files that
// the run takes, one at a time, before any of them is planned.
//
// - A folder stands for the info files in it (not its subfolders), in name
//   order; one that cannot be listed, or holds none, is a failure of its own.
// - A file is taken once however it is named; of two names that differ in
//   letter case alone (one file to DOS) the second is refused.
// - A binary file whose track's info file is built in the same run is left
//   out: the build, not a decode, is what was meant.
// - A name typed without an extension of the programs' files, where no
//   such file is, is the info file of that name when there is one
//   (Explorer hides the last extension: "track7.v2" is track7.v2.sc_).
// - -o takes one name, however the names come.
#ifndef FRAME_RUN_RUN_INPUTS_H_
#define FRAME_RUN_RUN_INPUTS_H_

#include <optional>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/run/command.h"
#include "frame/run/tool_profile.h"

namespace frame {

// One input of a run, once folders are opened up.
struct Input {
  std::string name;
  std::optional<Failure> failure;  // known before it is planned: an empty folder
  std::string whyLeftOut;  // why the run leaves it out ("is named twice ..."); "" when taken
  bool taken() const { return whyLeftOut.empty(); }
};

// The names given, with each folder opened up, the names of one file taken
// once and the binary files paired with an info file of the run left out.
std::vector<Input> runInputs(const ToolProfile& profile, const Command& command,
                             const std::vector<std::string>& names);

// Each name typed at the prompt without an extension of either program's
// files, where no file bears it, made the info file of that name when
// there is one: "track7" is track7.sc_, "track7.v2" track7.v2.sc_.
void guessExtensions(const ToolProfile& profile, std::vector<std::string>& names);

// Throws when -o is given with more than one of `names` files.
void refuseOutputForSeveral(const Command& command, std::size_t names);

}  // namespace frame

#endif  // FRAME_RUN_RUN_INPUTS_H_
