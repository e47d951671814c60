// The backups of one replace: the file about to be replaced kept beside
// itself as NAME.bak (replacing the .bak before) and, the first time, as
// NAME.orig (never replaced: the game's own file survives any number of
// builds). Made for SafeOutputFile (safe_output.h), in its held folder.
//
// Each is made as a hard link to the old file where the file system has
// them (nothing is copied), else as a copy with the old file's mode, under
// a temporary name that says what it holds (temporary_names.h). The states,
// and what a kill in each leaves beside NAME:
//
//   empty     nothing made yet                  nothing
//   prepared  .oq-bak-X.NAME.tmp for each       those: copies of NAME, which
//             backup; .oq-held-X.NAME.tmp, a    is still in place; the held
//             second name of the .bak there     one is a second name of the
//             before, if there was one          .bak, still in place too
//   placed    NAME.bak (and NAME.orig, when     the .bak before this run,
//             new) are the old file; the .bak   under .oq-held-X.NAME.tmp
//             before is held                    only: rename it to keep it
//   done      the held .bak removed             nothing (or the held .bak,
//                                               if its removal failed: a
//                                               warning names it)
//   undone    (from placed) the new backups     nothing
//             removed, the held .bak put back
//
// A run ended by a signal removes what is registered for it (the prepared
// temporaries; never the held .bak once placed, which is then the only copy
// of the .bak before). Every failure throws Failure naming the target; one
// that another program caused (the old file moved or replaced meanwhile)
// says so, without advice to turn the backups off.
#ifndef FRAME_COMMIT_BACKUPS_H_
#define FRAME_COMMIT_BACKUPS_H_

#include <string>
#include <utility>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/commit/temporary_files.h"
#include "frame/commit/temporary_names.h"
#include "frame/files/file_identity.h"
#include "frame/files/os_file.h"

namespace frame {

// Where the old file is kept: `bak` (replaced if it exists) and `orig`
// (made only if it does not exist; empty for none), both beside the file the
// target is, its links followed. Both empty: no backup.
struct Backups {
  std::string bak;
  std::string orig;
};

class BackupSet {
 public:
  // For the file `name` in `folder`, which must be the file `expected` when
  // the backups are made; `target` is the name the user gave, for messages.
  // A clean-up that fails is told in `warnings`, when given.
  BackupSet(const Folder& folder, std::string name, std::string target, const Backups& wanted,
            FileId expected, unsigned mode, Warnings* warnings = nullptr);
  BackupSet(const BackupSet&) = delete;
  BackupSet& operator=(const BackupSet&) = delete;
  ~BackupSet();

  // empty -> prepared. Throws (and leaves nothing) on failure.
  void prepare();
  // prepared -> placed. Throws (back in empty, nothing left) on failure.
  void place();
  // placed -> done; a held .bak that cannot be removed is a warning.
  void finish() noexcept;
  // placed or prepared -> undone/empty: every file as it was. Where the
  // .bak from before cannot be put back, it stays under its held name, and
  // a warning says so.
  void undo() noexcept;

  // The paths of the backups placed ("d/t.scr.bak", "d/t.scr.orig"), once
  // done.
  const std::vector<std::string>& kept() const { return kept_; }

 private:
  // A backup staged under a temporary name until it is placed.
  struct Staged {
    std::string temp;                             // the name it has until it is placed
    std::string name;                             // the name it gets
    TemporaryRole role = TemporaryRole::kBackup;  // what `temp` holds, once whole
    RegisteredTemporary registered;               // `temp`, for a signal to remove
    bool replaces = false;
  };
  // A file a clean-up could not remove or put back, and why.
  struct CleanupFailure {
    std::string temp;
    TemporaryRole role;
    int error;
    bool notPutBack;  // the .bak from before, which could not be put back
  };
  enum class Linked { kYes, kNoLinks, kMissing };

  bool stage(const std::string& from, Staged& staged, bool mustBeExpected, unsigned mode);
  Linked linkBackup(const std::string& from, Staged& staged, bool mustBeExpected);
  void copyBackup(const std::string& from, Staged& staged, bool mustBeExpected, unsigned mode);
  void removeStaged(Staged& staged) noexcept;
  void tellCleanupFailures() noexcept;
  [[noreturn]] void changedMeanwhile() const;

  const Folder& folder_;
  std::string name_;
  std::string target_;
  Backups wanted_;  // names in folder_
  FileId expected_;
  unsigned mode_;
  Warnings* warnings_;
  std::vector<Staged> staged_;  // prepared, in the order they are placed
  Staged held_;                 // the .bak there before
  std::vector<Staged> placed_;
  std::vector<CleanupFailure> cleanupFailures_;
  std::vector<std::string> kept_;
};

}  // namespace frame

#endif  // FRAME_COMMIT_BACKUPS_H_
