// The listings of the folders that one step of a run looks in (a plan: its
// names found in any letter case, its backups, the leftovers beside the
// file it writes), each folder listed once, when it is first asked for, and
// its names shared by every look-up of that step.
//
// Made afresh for each step and dropped with it: a listing says what the
// folder held when the step began, so a file that the run makes later
// (another track's build, a rebuild while watching) is seen by the next
// step, which lists again. A folder is told by its path as given ("" for the
// current one, "d/"): two spellings of one folder are listed twice.
#ifndef FRAME_FILES_FOLDER_LISTINGS_H_
#define FRAME_FILES_FOLDER_LISTINGS_H_

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frame {

// What listFolder() (os_file.h) gave for a folder: its names, or nullopt and
// the errno value of the failure.
struct FolderListing {
  std::optional<std::vector<std::string>> names;
  int error = 0;
};

class FolderListings {
 public:
  // The listing of `folder`, listed now if this step has not listed it yet.
  const FolderListing& of(const std::string& folder);
  // The listing of `folder` if this step has one, else nullptr.
  const FolderListing* find(const std::string& folder) const;

 private:
  std::deque<std::pair<std::string, FolderListing>> listed_;  // a listing handed out stays put
};

}  // namespace frame

#endif  // FRAME_FILES_FOLDER_LISTINGS_H_
