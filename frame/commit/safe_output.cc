#include "frame/commit/safe_output.h"

#include <cerrno>
#include <optional>

#ifdef _WIN32
#include <windows.h>

#include "frame/base/windows_text.h"
#else
#include <unistd.h>
#endif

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

// 0 when a new file can be made in `folder`, else the reason (an errno
// value), as far as it can be told without making one.
int folderRefusal(const std::string& folder) {
  const std::string shown = folder.empty() ? "." : folder;
#ifdef _WIN32
  return pathKind(shown) == PathKind::kDirectory ? 0 : ENOENT;
#else
  return ::access(shown.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
#endif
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
#ifdef _WIN32
    throw Failure(target,
                  "is read-only, so it is not replaced: clear Read-only in its Properties if it "
                  "should be");
#else
    throw Failure(target,
                  "is read-only, so it is not replaced: make it writable (chmod u+w) if it should "
                  "be");
#endif
  }
}

#ifdef _WIN32
// A file another program holds open without letting others delete it (the
// game, an editor) cannot be replaced, nor can a new name of it be removed
// again: wait for it as a replace would, and refuse it before anything is
// made beside it.
void waitUntilFree(const std::string& target, const std::string& file) {
  for (int attempt = 0;; ++attempt) {
    HANDLE handle = CreateFileW(toWide(file).c_str(), DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return;
    }
    DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) return;
    if (attempt >= 40) {
      throw Failure(target,
                    "cannot replace: it is in use by another program (is the game running?)");
    }
    Sleep(50);
  }
}
#endif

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
      warnings->add(
          target, 0,
          "an earlier run left " + folder + left.entry + ", which " + leftoverText(left.role, of));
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
#ifdef _WIN32
  if (state.exists) waitUntilFree(target, file);
#endif
  if (state.exists) checkBackups(target, backups);
  const std::string folder = folderOf(file);
  if (int error = folderRefusal(folder)) cannotCreateIn(file, target, error);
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
#ifdef _WIN32
  if (exists) waitUntilFree(target_, file_);
#endif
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
    if (out_.named()) slot_ = rememberTemporary(folder_.descriptor(), temp_, folder_.pathOf(temp_));
  }
  if (temp_.empty()) throw Failure(target_, "cannot create a temporary file beside it");
  try {
    if (exists) {
      mode_ = entry.mode;
      asTarget([&] { out_.setMode(entry.mode); });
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
  forgetTemporary(slot_);
  slot_ = -1;
  temp_.clear();
}

// Runs `step`; a failure of the temporary file, or of the file a link
// leads to, is told as one of the target, the file the user knows.
template <class Step>
void SafeOutputFile::asTarget(Step step) {
  try {
    step();
  } catch (const Failure& f) {
    if (f.where().file != folder_.pathOf(temp_) && f.where().file != file_ &&
        f.where().file != folder_.pathOf(name_)) {
      throw;
    }
    discard();
    throw Failure(target_, f.where().message);
  }
}

void SafeOutputFile::write(std::string_view bytes) {
  asTarget([&] { out_.write(bytes.data(), bytes.size()); });
}

void SafeOutputFile::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  asTarget([&] { out_.copyFrom(source, offset, length); });
}

void SafeOutputFile::commit() { finish(true); }

void SafeOutputFile::commitNew() { finish(false); }

// Only now, complete and on disk, does the new file get a name.
void SafeOutputFile::nameNewFile() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    SignalsHeld held;  // named and registered before a signal can come
    bool registered = out_.named();
    if (folder_.nameFile(out_, temp_)) {
      if (!registered) {
        slot_ = rememberTemporary(folder_.descriptor(), temp_, folder_.pathOf(temp_));
      }
      return;
    }
    temp_ = temporaryName(TemporaryRole::kNew, name_);
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

void SafeOutputFile::finish(bool replace) {
  // Again after the last write, which took setuid and setgid away (a write
  // by anyone but root does).
  if (mode_ && (*mode_ & 06000) != 0) asTarget([&] { out_.setMode(*mode_); });
  asTarget([&] { out_.sync(); });
  {
    // Held once across the links and renames that follow, none of which
    // waits on the disk (a backup that must be copied lets them through).
    SignalsHeld held;
    try {
      if (backups_) backups_->prepare();
    } catch (...) {
      discard();
      throw;
    }
    asTarget([&] {
      nameNewFile();
      out_.close();
    });
    try {
      if (backups_) backups_->place();
    } catch (...) {
      discard();
      throw;
    }
  }
  try {
    // The last look: the name must still hold the file that was planned.
    Entry now = folder_.entry(name_);
    bool same = seen_.exists ? now.kind == PathKind::kFile && now.id == seen_.file
                             : now.kind == PathKind::kMissing;
    if (!same) throw Failure::changedMeanwhile(target_, !seen_.exists);
    if (replace && seen_.exists) {
      folder_.replace(temp_, name_);
    } else {
      try {
        folder_.moveToNewName(temp_, name_);
      } catch (const Failure& f) {
        if (f.error() == EEXIST) throw Failure::changedMeanwhile(target_, true);
        throw;
      }
    }
  } catch (const Failure& f) {
    discard();
    if (f.isChangedMeanwhile() || f.where().file == target_) throw;
    throw Failure(target_, f.where().message);
  }
  committed_ = true;
  forgetTemporary(slot_);
  slot_ = -1;
  if (backups_) backups_->finish();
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
