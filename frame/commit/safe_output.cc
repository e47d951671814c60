#include "frame/commit/safe_output.h"

#include <cerrno>
#include <optional>

#include "frame/commit/safe_output_platform.h"
#include "frame/commit/temporary_files.h"
#include "frame/commit/temporary_names.h"
#include "frame/files/path_parts.h"

namespace frame {
namespace {

// The folder of `path` as a message shows it.
std::string shownFolder(const std::string& path) {
  std::string folder = folderOf(path);
  return folder.empty() ? "." : folder;
}

[[noreturn]] void cannotCreateIn(const std::string& file, const std::string& target, int error) {
  throw Failure(shownFolder(file),
                "cannot create " + nameOf(target) + " in this folder: " + systemReason(error));
}

// The refusals of a file about to be replaced, as its state tells them.
void refuse(const std::string& target, const TargetState& state) {
  if (!state.exists) return;
  if (state.folder) throw Failure(target, "is a folder, not a file: it is not replaced");
  if (state.special) {
    throw Failure(target,
                  "is not a regular file (a device, a pipe or a socket?): it is not replaced");
  }
  if (state.readOnly) {
    throw Failure(target,
                  std::string("is read-only, so it is not replaced: ") + output::readOnlyAdvice());
  }
}

// A backup name that a file cannot be moved to.
void checkBackups(const std::string& target, const Backups& backups) {
  for (const std::string* name : {&backups.bak, &backups.orig}) {
    if (!name->empty() && pathKind(*name) == PathKind::kDirectory) {
      throw Failure(target, "cannot keep the old file as " + nameOf(*name) +
                                ", which is a folder, so it is not replaced; --no-backup "
                                "replaces it without keeping it");
    }
  }
}

// For a held .bak that a kill left: the name of `of`'s that is the same
// file still (its .bak, its .orig, or itself), or "" when the leftover is
// the only copy.
std::string otherNameOf(const std::string& folder, const Leftover& left, const std::string& of) {
  if (left.role != TemporaryRole::kHeldBackup) return "";
  std::optional<FileId> held = identityOf(folder + left.entry);
  if (!held) return "";
  for (const std::string& other : {of + ".bak", of + ".orig", of}) {
    if (identityOf(folder + other) == held) return other;
  }
  return "";
}

// The leftovers of earlier runs beside `name` in `folder`, told as warnings
// of `target`: each with what it holds.
void tellLeftovers(const std::optional<std::vector<std::string>>& entries, int error,
                   const std::string& folder, const std::string& name, const std::string& target,
                   Warnings* warnings) {
  if (warnings == nullptr) return;
  if (!entries) {
    warnings->add(folder.empty() ? "." : folder, 0,
                  "this folder cannot be listed (" + systemReason(error) +
                      "), so leftovers of an earlier run beside " + name + " are not looked for");
    return;
  }
  // Those of its .bak too: a copy of it, cut short where it has a name
  // while it is written.
  for (const std::string& of : {name, name + ".bak"}) {
    for (const Leftover& left : leftoversOf(*entries, of)) {
      warnings->add(target, 0,
                    "an earlier run left " + folder + left.entry + ", which " +
                        leftoverText(left.role, of, otherNameOf(folder, left, of)));
    }
  }
}

}  // namespace

SeenTarget SeenTarget::at(const std::string& path) {
  std::optional<FileId> id;
  std::string file = followLinks(path, id);
  return found(file, id);
}

SeenTarget SeenTarget::found(const std::string& file, const std::optional<FileId>& id) {
  SeenTarget seen;
  seen.known = true;
  seen.exists = id.has_value();
  if (id) seen.file = *id;
  std::string folder = folderOf(file);
  if (std::optional<FileId> where = identityOf(folder.empty() ? "." : folder)) seen.folder = *where;
  return seen;
}

void SafeOutputFile::checkTarget(const std::string& target, const Backups& backups,
                                 Warnings* warnings, const FolderListings* listed) {
  TargetState state;
  std::string file = followLinks(target, state);
  refuse(target, state);
  if (state.exists) output::waitUntilFree(target, file);
  if (state.exists) checkBackups(target, backups);
  const std::string folder = folderOf(file);
  if (int error = output::folderRefusal(folder.empty() ? "." : folder)) {
    cannotCreateIn(file, target, error);
  }
  if (warnings != nullptr) {
    FolderListing now;
    const FolderListing* listing = listed != nullptr ? listed->find(folder) : nullptr;
    if (listing == nullptr) {
      now.names = listFolder(folder, &now.error);
      listing = &now;
    }
    tellLeftovers(listing->names, listing->error, folder, nameOf(file), target, warnings);
  }
}

SafeOutputFile::SafeOutputFile(std::string target, const Backups& backups, const SeenTarget& seen,
                               Warnings* warnings)
    : target_(std::move(target)), warnings_(warnings) {
  file_ = followLinks(target_);
  name_ = nameOf(file_);
  try {
    folder_ = Folder::open(folderOf(file_));
  } catch (const Failure& f) {
    int error = f.error();
    if (error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR) {
      cannotCreateIn(file_, target_, error);
    }
    throw Failure(target_, f.where().message);
  }
  Entry entry;
  try {
    entry = folder_.entry(name_);
  } catch (const Failure& f) {
    // A folder that may be listed but not searched: the folder is the cause.
    if (f.error() == EACCES) cannotCreateIn(file_, target_, EACCES);
    throw;
  }
  const bool exists = entry.kind != PathKind::kMissing;
  if (seen.known) {
    // The plan looked at the target before; the run may replace only that.
    if (folder_.id() != seen.folder || exists != seen.exists || (exists && entry.id != seen.file)) {
      throw Failure::changedMeanwhile(target_, exists && !seen.exists);
    }
    seen_ = seen;
  } else {
    seen_ = SeenTarget{true, exists, entry.id, folder_.id()};
  }
  if (entry.link) throw Failure::changedMeanwhile(target_);  // a link made since it was followed
  refuse(target_, TargetState{exists, entry.kind == PathKind::kDirectory,
                              entry.kind == PathKind::kOther, entry.readOnly});
  if (exists) output::waitUntilFree(target_, file_);
  if (exists && !backups.bak.empty()) {
    // A backup in the way is refused now; the backups themselves are made
    // at the commit, so that nothing but the new file is there until then.
    checkBackups(target_, backups);
    backups_ = std::make_unique<BackupSet>(folder_, name_, target_, backups, entry.id, entry.mode,
                                           warnings_);
  }
  for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
    std::string candidate = temporaryName(TemporaryRole::kNew, name_);
    SignalsHeld held;  // a named one is registered before a signal can come
    watchSignals();    // before the first file is made: held, as it needs
    std::optional<File> created;
    try {
      created = folder_.createTemporary(candidate);
    } catch (const Failure& f) {
      // The folder is at fault (it may not be written, it is gone): name it.
      // Anything else is told as the target's, the file the user knows.
      int error = f.error();
      if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT) {
        cannotCreateIn(file_, target_, error);
      }
      throw Failure(target_, f.where().message);
    }
    if (!created) continue;  // name taken: draw another
    temp_ = std::move(candidate);
    out_ = std::move(*created);
    if (out_.named()) registered_ = RegisteredTemporary(folder_, temp_);
  }
  if (temp_.empty()) throw Failure(target_, "cannot create a temporary file beside it");
  try {
    if (exists) {
      mode_ = entry.mode;
      aboutTarget([&] { out_.setMode(entry.mode); });
    }
  } catch (...) {
    discard();  // no destructor runs for an object that was never made
    throw;
  }
}

SafeOutputFile::~SafeOutputFile() {
  if (!committed_) discard();
}

const std::vector<std::string>& SafeOutputFile::backupsKept() const {
  static const std::vector<std::string> kNone;
  return backups_ ? backups_->kept() : kNone;
}

void SafeOutputFile::discard() noexcept {
  if (backups_) backups_->undo();
  if (temp_.empty()) return;
  bool named = out_.named();
  out_ = File();  // close before removing: Windows cannot remove an open file; an unnamed one goes
  if (named) folder_.remove(temp_);
  registered_.forget();
  temp_.clear();
}

// Runs `step`, a step of the new file's own: its failure is told as one of
// the target, the file the user knows, and leaves every file as it was.
template <class Step>
void SafeOutputFile::aboutTarget(Step step) {
  try {
    step();
  } catch (const Failure& f) {
    discard();
    throw Failure::aboutTarget(target_, f);
  }
}

// Runs `step`, a step that tells its own failures; one leaves every file
// as it was.
template <class Step>
void SafeOutputFile::orDiscard(Step step) {
  try {
    step();
  } catch (...) {
    discard();
    throw;
  }
}

void SafeOutputFile::write(std::string_view bytes) {
  aboutTarget([&] { out_.write(bytes.data(), bytes.size()); });
}

void SafeOutputFile::setMode(unsigned mode) {
  mode_ = mode;
  aboutTarget([&] { out_.setMode(mode); });
}

void SafeOutputFile::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  try {
    out_.copyFrom(source, offset, length);
  } catch (const Failure& f) {
    // The file read from fails as itself, unless it is the file replaced
    // (a CAM file's own tail): that one is the target too.
    if (f.isOfCopySource() && !(seen_.exists && source.id() == seen_.file)) throw;
    discard();
    throw Failure::aboutTarget(target_, f);
  }
  // A file written meanwhile (the game saving its CAM file while its tail
  // is copied) gave a copy that may be half old, half new: a tail that
  // never existed. Shared blocks included, as the look is after them.
  if (source.changedSinceOpened()) {
    discard();
    changedWhileRead(source.path());
  }
}

void SafeOutputFile::commit() { finish(true); }

void SafeOutputFile::commitNew() { finish(false); }

// The steps of the commit, in the order of the states in safe_output.h.
void SafeOutputFile::finish(bool replace) {
  flushNewFile();
  {
    // Held once across the links and renames that follow, none of which
    // waits on the disk (a backup that must be copied lets them through).
    SignalsHeld held;
    orDiscard([&] {
      if (backups_) backups_->prepare();
    });  // backed up
    aboutTarget([&] {
      nameNewFile();
      out_.close();
    });  // named
    orDiscard([&] {
      if (backups_) backups_->place();
    });  // placed
  }
  putInPlace(replace);  // replaced
  syncFolder();         // synced
}

// open: the new file complete on disk, with its mode.
void SafeOutputFile::flushNewFile() {
  // Again after the last write, which took setuid and setgid away (a write
  // by anyone but root does).
  if (mode_ && (*mode_ & 06000) != 0) aboutTarget([&] { out_.setMode(*mode_); });
  aboutTarget([&] { out_.sync(); });
}

// Only now, complete and on disk, does the new file get a name.
void SafeOutputFile::nameNewFile() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    SignalsHeld held;  // named and registered before a signal can come
    bool registered = out_.named();
    if (folder_.nameFile(out_, temp_)) {
      if (!registered) registered_ = RegisteredTemporary(folder_, temp_);
      return;
    }
    temp_ = temporaryName(TemporaryRole::kNew, name_);
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

// placed -> replaced: the last look, then the rename of the new file over
// the target (or to its name, for a new one).
void SafeOutputFile::putInPlace(bool replace) {
  try {
    // The last look: the name must still hold the file that was planned.
    Entry now = folder_.entry(name_);
    bool same = seen_.exists ? now.kind == PathKind::kFile && now.id == seen_.file
                             : now.kind == PathKind::kMissing;
    if (!same) throw Failure::changedMeanwhile(target_, !seen_.exists);
    if (replace && seen_.exists) {
      replacePlanned();
    } else {
      try {
        folder_.moveToNewName(temp_, name_);
      } catch (const Failure& f) {
        if (f.error() == EEXIST) throw Failure::changedMeanwhile(target_, true);
        throw;
      }
    }
  } catch (const Failure& f) {
    if (f.isAfterWrite()) {
      if (backups_) backups_->finish();  // the new file is in place: its backups stay
      throw;
    }
    discard();
    if (f.isChangedMeanwhile()) throw;
    throw Failure::aboutTarget(target_, f);
  }
  committed_ = true;
  registered_.forget();
  if (backups_) backups_->finish();
}

// The rename over the planned file. Where the system can, the two are
// swapped in one step, and what came out must be the planned file: a file
// that another program renamed onto the name after the last look is swapped
// back, and stays. Elsewhere a rename, which a file put there in that moment
// loses.
void SafeOutputFile::replacePlanned() {
  if (!folder_.exchange(temp_, name_)) {
    folder_.replace(temp_, name_);
    return;
  }
  // temp_ now names what name_ held; the new file is in place.
  bool planned = false;
  try {
    Entry out = folder_.entry(temp_);
    planned = out.kind == PathKind::kFile && out.id == seen_.file;
  } catch (const Failure&) {
    exchangeBack();  // what came out cannot be told: as it was
    throw;
  }
  if (!planned) {
    exchangeBack();  // the other program's file keeps its name
    throw Failure::changedMeanwhile(target_);
  }
  // Still registered: a signal now removes the old file, as the rename
  // would have.
  if (int error = folder_.remove(temp_)) {
    if (warnings_ != nullptr) {
      warnings_->add(target_, 0,
                     "cannot remove " + folder_.pathOf(temp_) + " (" + systemReason(error) +
                         "), which holds the " + name_ + " this build replaced; it may be deleted");
    }
  }
}

// Undoes the exchange of replacePlanned(). Where that fails, both stay: the
// new file in place, what it was swapped with under temp_, and the failure
// says where.
void SafeOutputFile::exchangeBack() {
  try {
    folder_.exchange(temp_, name_);
  } catch (const Failure&) {
    const std::string kept = folder_.pathOf(temp_);
    registered_.forget();
    temp_.clear();
    committed_ = true;
    throw Failure::afterWrite(target_,
                              "was changed by another program during this run; the file it put "
                              "there is kept as " +
                                  kept);
  }
}

// replaced -> synced.
void SafeOutputFile::syncFolder() {
  try {
    folder_.sync();
  } catch (const Failure& f) {
    throw Failure::afterWrite(target_,
                              "was written and is in place, but its folder could not be flushed to "
                              "disk (" +
                                  f.where().message +
                                  "), so a power cut now could still "
                                  "lose it");
  }
}

}  // namespace frame
