// An output file that replaces its target in one step, or not at all, and
// replaces exactly the file that was planned: written unnamed beside the
// file, flushed, named, renamed over it, its folder flushed. Requires a
// target that may be replaced (see the constructor); a failure at any step
// before the rename, or the object destroyed before commit(), leaves every
// file as it was. Failures name the target, never a temporary.
//
// Its states, which names exist beside NAME in each (temporary_names.h),
// and what a kill in each leaves:
//
//   open       the new file is written, unnamed (Linux: O_TMPFILE;        nothing
//              Windows: deleted when closed)
//   backed up  the backups prepared (backups.h)                           their temporaries
//   named      the new file named .oq-new-X.NAME.tmp                      it (may be deleted)
//   placed     NAME.bak and NAME.orig in place, the .bak before held      the held .bak
//   replaced   NAME is the new file; the held .bak is removed             nothing
//   synced     the folder flushed: the replace survives a power cut
//
// commit() takes the steps one at a time, each named for the state it
// reaches: flushNewFile() (open, complete on disk), the backups prepared
// (backed up), nameNewFile() (named), the backups placed (placed),
// putInPlace() (replaced: the last look, then the rename), syncFolder()
// (synced). A failure of any step but the last discards what the steps
// before made.
//
// A signal (temporary_files.h) removes what is registered, so it too leaves
// every file as it was. Where the file system has no unnamed files, the new
// file is named from the start and only a kill outright leaves it.
#ifndef FRAME_COMMIT_SAFE_OUTPUT_H_
#define FRAME_COMMIT_SAFE_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/commit/backups.h"
#include "frame/commit/temporary_files.h"
#include "frame/files/file_identity.h"
#include "frame/files/folder_listings.h"
#include "frame/files/os_file.h"

namespace frame {

// What a plan saw at the target, for the commit to hold the run to. Not
// `known`: nothing was seen before, and the object takes what it finds when
// it is made.
struct SeenTarget {
  bool known = false;
  bool exists = false;  // a file was there (its links followed)
  FileId file;          // ... this one
  FileId folder;        // in this folder

  // What stands at `path` now, its links followed.
  static SeenTarget at(const std::string& path);
  // What a look at `file` found (`id`, nullopt for nothing there), `file`
  // being what followLinks() made of a path; its folder is looked at now.
  static SeenTarget found(const std::string& file, const std::optional<FileId>& id);
};

class SafeOutputFile {
 public:
  // Creates the temporary file. The target is the file the user named:
  // - a symbolic link is followed (followLinks(): only a link of the
  //   runner's own or of root's), the file it leads to is replaced through
  //   a temporary beside that file, and the link stays a link; a link that
  //   points nowhere is an error;
  // - a folder, a device, a pipe or a socket, or a file its owner may not
  //   write (no write bit, or Windows' read-only attribute), is refused;
  // - a replaced file keeps its permission bits (where the file system has
  //   any); a new file gets those of any new file (0666 less the umask);
  // - a file of several hard links gets a new file under the name given
  //   only: the other names keep the old contents.
  // Once the links are followed, the folder is opened and held: every later
  // step is a step in it, so a folder of the path swapped meanwhile changes
  // nothing. Throws Failure naming `target` (or its folder, for a fault of
  // the folder's) for the refusals, and changedMeanwhile() when the target
  // is no longer what `seen` says, here or just before the rename. A
  // clean-up that fails is told in `warnings`, when given.
  explicit SafeOutputFile(std::string target, const Backups& backups = {},
                          const SeenTarget& seen = {}, Warnings* warnings = nullptr);
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;
  ~SafeOutputFile();

  // The refusals the constructor makes before it creates anything, made
  // without creating anything, for a check that writes nothing; with the
  // backups: a .bak or .orig in the way. Leftovers of earlier runs beside
  // the file (temporary_names.h) are told in `warnings`, when given, from
  // the listing of its folder in `listed` when that has one (the plan's,
  // taken before anything was written), else from a listing made now.
  static void checkTarget(const std::string& target, const Backups& backups = {},
                          Warnings* warnings = nullptr, const FolderListings* listed = nullptr);

  void write(std::string_view bytes);
  // Gives the new file the permission bits `mode` in place of those of the
  // file it replaces (POSIX): a file put back from a backup takes the
  // backup's.
  void setMode(unsigned mode);
  // Appends `length` bytes of `source` from `offset` on (see File::copyFrom).
  // A source that was written since it was opened (File::changedSinceOpened)
  // throws the failure of changedWhileRead() naming it, and nothing is
  // replaced.
  void copyFrom(File& source, std::uint64_t offset, std::uint64_t length);
  // Flush, back up, name, replace, flush the folder. Throws Failure (and
  // cleans up) on error; a failure of the last step, when the new file is in
  // place already, says so (Failure::afterWrite()).
  void commit();
  // The same, but only if no file of the target's name exists by then: one
  // that does is left alone, and the commit fails saying so.
  void commitNew();

  const std::string& target() const { return target_; }

  // The paths of the backups the commit put into place ("d/t.scr.bak",
  // "d/t.scr.orig").
  const std::vector<std::string>& backupsKept() const;

 private:
  void finish(bool replace);
  void flushNewFile();
  void nameNewFile();
  void putInPlace(bool replace);
  void replacePlanned();
  void exchangeBack();
  void syncFolder();
  template <class Step>
  void aboutTarget(Step step);
  template <class Step>
  void orDiscard(Step step);
  void discard() noexcept;

  std::string target_;  // as named
  std::string file_;    // the file replaced: the target, its links followed
  Folder folder_;       // held: every step below is in it
  std::string name_;    // file_'s name in folder_
  SeenTarget seen_;
  Warnings* warnings_;
  std::string temp_;  // the new file's name in folder_
  File out_;
  std::optional<unsigned> mode_;    // the mode of the file replaced, given to the new one
  RegisteredTemporary registered_;  // once named
  bool committed_ = false;
  std::unique_ptr<BackupSet> backups_;
};

}  // namespace frame

#endif  // FRAME_COMMIT_SAFE_OUTPUT_H_
