// What a build of an SCR file changes in the one it replaces, in the terms
// of the info file: "view 1: 2 -> 3 entries", "view 1, entry 2, field 3:
// 4500 -> 4600".
#ifndef OSTREL_SCR_CHANGES_H_
#define OSTREL_SCR_CHANGES_H_

#include <string>
#include <string_view>

#include "frame/binary/byte_window.h"
#include "frame/binary/change_list.h"

namespace ostrel {

// The changes from the SCR file `before` (named `name`) to the SCR file
// `after`, both read a window at a time (an old file of a million entries
// is not held in memory). Throws frame::Failure naming `name` when `before`
// is not an SCR file (its length is not that of its counts).
frame::ChangeList scrChanges(frame::ByteWindow& before, frame::ByteWindow& after,
                             const std::string& name);
// The same, over SCR files in memory.
frame::ChangeList scrChanges(std::string_view before, std::string_view after,
                             const std::string& name);

}  // namespace ostrel

#endif  // OSTREL_SCR_CHANGES_H_
