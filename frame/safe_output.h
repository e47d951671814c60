// An output file that replaces its target in one step, or not at all.
//
// The new contents go to a temporary file beside the target (same folder, so
// the final move never crosses file systems) that goes with the process
// however it ends (File::createTemporary: on Linux a file with no name, on
// Windows one deleted when closed). commit() flushes it to disk, makes the
// backups, names it `.oq-XXXXXXXX.tmp` whatever the target's name, closes
// it, moves it over the target in one step and flushes the folder. Until
// then a file of the target's name is untouched; if anything fails, the
// object is destroyed without commit(), or a signal ends the run
// (temporary_files.h), the temporary file goes and the target is left
// exactly as it was. A run killed outright leaves nothing behind but in the
// moment of the commit itself (or, on a file system without such files,
// the named temporary it wrote into).
//
// The target is the file the user named:
// - a symbolic link is followed: the file it points to is replaced, through
//   a temporary beside that file, and the link stays a link; a link that
//   points nowhere is an error;
// - a target that its owner may not write (no write bit, or Windows'
//   read-only attribute), and a target that is a folder, are refused
//   before anything is written;
// - a replaced file keeps its permission bits; a new file gets those of any
//   newly created file (0666 less the umask on POSIX);
// - a file with several hard links gets a new file under the name given
//   only: the other names keep the old contents, as with any replace.
//
// Backups, for a target that exists: the old file is kept
// beside the file it is, as NAME.bak (replaced by each later run) and, when
// no NAME.orig is there yet, as NAME.orig (never replaced: the game's own
// file survives any number of builds). A .bak in the way (a folder) is
// refused when the object is made. commit() makes each, once the new file
// is on disk, as a hard link to the old file where the file system has them
// (nothing is copied), else as a copy with the old file's mode, under a
// temporary name; it moves them into place just before the replace, and
// puts back what was there if the replace then fails. So a run that fails before
// the replace leaves every file as it was, the backups included. Names
// follow the file as found ("TRACK7.SCR.bak"), and backups in other letter
// case are found as DOS finds names.
//
// Failures name the target, never the temporary; one that comes from the
// folder (it cannot be written, say) names the folder.
#ifndef FRAME_SAFE_OUTPUT_H_
#define FRAME_SAFE_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/os_file.h"

namespace frame {

// Where the old file is kept: `bak` (replaced if it exists) and `orig`
// (made only if it does not exist; empty for none), both beside the file the
// target is, its links followed. Both empty: no backup.
struct Backups {
  std::string bak;
  std::string orig;
};

class SafeOutputFile {
 public:
  // Creates the temporary file, and the backups of a target that exists;
  // throws Failure naming `target` (or its folder) if it cannot. A backup
  // that cannot be made says so and names --no-backup.
  explicit SafeOutputFile(std::string target, const Backups& backups = {});
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;
  ~SafeOutputFile();

  // The refusals the constructor makes before it creates anything, made
  // without creating anything, for a check that writes nothing: a link
  // that points nowhere, a target that is a folder or is read-only, a
  // folder that may not be written. Throws Failure as the constructor
  // would.
  // The backups are checked as well: a .bak in the way (a folder).
  static void checkTarget(const std::string& target, const Backups& backups = {});

  void write(std::string_view bytes);
  // Appends `length` bytes of `source` from `offset` on (see File::copyFrom).
  void copyFrom(File& source, std::uint64_t offset, std::uint64_t length);
  // Flush, close, replace the target, flush the folder. Throws Failure (and
  // cleans up) on error; a failure of the last step, when the new file is in
  // place already, says so.
  void commit();
  // The same, but only if no file of the target's name exists by then: one
  // that does is left alone, and the commit fails saying so.
  void commitNew();

  const std::string& target() const { return target_; }

  // The backups the commit put into place ("t.scr.bak", "t.scr.orig").
  const std::vector<std::string>& kept() const { return kept_; }

 private:
  // A file made under a temporary name, to be moved to `name` at the commit.
  struct Prepared {
    std::string temp;
    std::string name;
    int slot = -1;
    bool replace = false;  // `name` may exist: the .bak
  };
  std::string temporaryName() const;
  void keep(File& file, std::string& temp, int& slot);
  void prepareBackups();
  Prepared prepare(const std::string& from, const std::string& name, bool replace, unsigned mode);
  void placeBackups();
  void undoBackups() noexcept;
  void removePrepared() noexcept;

  template <class Step>
  void asTarget(Step step);
  void finish(bool replace);
  void discard() noexcept;

  std::string target_;  // as named
  std::string file_;    // the file replaced: the target, its links followed
  std::string temp_;    // the new file's name, once it has one
  File out_;
  bool named_ = false;  // on disk as temp_ (else it has no name yet)
  int slot_ = -1;       // in the signal registry
  bool committed_ = false;
  Backups backups_wanted_;         // of an existing target
  unsigned mode_ = 0;              // of the old file
  std::vector<Prepared> backups_;  // to be placed, in this order
  Prepared previous_;              // the .bak there before, held until the replace is done
  std::vector<Prepared> placed_;   // placed by this commit, until the replace is done
  std::vector<std::string> kept_;
};

}  // namespace frame

#endif  // FRAME_SAFE_OUTPUT_H_
