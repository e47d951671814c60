#include "frame/commit/backups.h"

#include <cerrno>
#include <optional>

#include "frame/commit/temporary_files.h"
#include "frame/commit/temporary_names.h"
#include "frame/files/path_parts.h"

namespace frame {

BackupSet::BackupSet(const Folder& folder, std::string name, std::string target,
                     const Backups& wanted, FileId expected, unsigned mode, Warnings* warnings)
    : folder_(folder),
      name_(std::move(name)),
      target_(std::move(target)),
      wanted_{nameOf(wanted.bak), nameOf(wanted.orig)},
      expected_(expected),
      mode_(mode),
      warnings_(warnings) {}

BackupSet::~BackupSet() { undo(); }

void BackupSet::changedMeanwhile() const { throw Failure::changedMeanwhile(target_); }

// Makes `staged.temp` the file `from` holds: a second name of it where the
// file system has hard links, else a copy with `mode`. With
// `mustBeExpected`, the file must be the one the replace planned for.
// False when `from` is not there.
bool BackupSet::stage(const std::string& from, Staged& staged, bool mustBeExpected, unsigned mode) {
  switch (linkBackup(from, staged, mustBeExpected)) {
    case Linked::kYes:
      return true;
    case Linked::kMissing:
      return false;
    case Linked::kNoLinks:
      break;
  }
  copyBackup(from, staged, mustBeExpected, mode);
  return true;
}

// A second name of `from`, registered as soon as it exists.
BackupSet::Linked BackupSet::linkBackup(const std::string& from, Staged& staged,
                                        bool mustBeExpected) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    staged.temp = temporaryName(staged.role, name_);
    SignalsHeld held;  // a name is registered before a signal can come
    bool linked = false;
    try {
      linked = folder_.link(from, staged.temp);
    } catch (const Failure& f) {
      if (f.error() == EEXIST) continue;  // name taken: draw another
      if (f.error() == ENOENT) return Linked::kMissing;
      throw;
    }
    if (!linked) return Linked::kNoLinks;
    staged.registered = RegisteredTemporary(folder_, staged.temp);
    if (mustBeExpected && folder_.entry(staged.temp).id != expected_) {
      removeStaged(staged);
      changedMeanwhile();
    }
    return Linked::kYes;
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

// No hard links here: a copy, made under a name of its own. A copy of the
// .bak before that has a name while it is written (no unnamed files) is
// named as a backup copy of that .bak, which may be deleted: a kill may cut
// it short. Only whole is it named as the held .bak. A copy waits on the
// disk: a signal is not held up meanwhile.
void BackupSet::copyBackup(const std::string& from, Staged& staged, bool mustBeExpected,
                           unsigned mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    SignalsLetThrough copying;
    const std::string whole = temporaryName(staged.role, name_);
    staged.temp = staged.role == TemporaryRole::kHeldBackup
                      ? temporaryName(TemporaryRole::kBackup, wanted_.bak)
                      : whole;
    std::optional<File> copy;
    {
      SignalsHeld held;
      copy = folder_.createTemporary(staged.temp);
      if (!copy) continue;  // name taken: draw another
      if (copy->named()) staged.registered = RegisteredTemporary(folder_, staged.temp);
    }
    try {
      File old = folder_.openForReading(from);
      if (mustBeExpected && old.id() != expected_) changedMeanwhile();
      copy->copyFrom(old, 0, old.size());
      copy->setMode(mode);
      copy->sync();
      SignalsHeld held;
      bool wasNamed = copy->named();
      if (!folder_.nameFile(*copy, whole)) throw Failure(whole, "cannot create: taken");
      if (!wasNamed) staged.temp = whole;
      copy->close();
      if (staged.temp != whole) {
        folder_.moveToNewName(staged.temp, whole);
        staged.registered.forget();
        staged.temp = whole;
      }
      if (!staged.registered.held()) staged.registered = RegisteredTemporary(folder_, staged.temp);
    } catch (...) {
      bool named = copy->named();
      *copy = File();
      if (named) folder_.remove(staged.temp);
      staged.registered.forget();
      staged.temp.clear();
      throw;
    }
    return;
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

void BackupSet::prepare() {
  if (wanted_.bak.empty()) return;
  try {
    if (folder_.entry(wanted_.bak).kind != PathKind::kMissing) {
      held_ = Staged{"", wanted_.bak, TemporaryRole::kHeldBackup, {}, true};
      if (!stage(wanted_.bak, held_, false, folder_.entry(wanted_.bak).mode)) held_ = Staged();
    }
    staged_.push_back(Staged{"", wanted_.bak, TemporaryRole::kBackup, {}, true});
    if (!stage(name_, staged_.back(), true, mode_)) changedMeanwhile();
    if (!wanted_.orig.empty()) {
      staged_.push_back(Staged{"", wanted_.orig, TemporaryRole::kBackup, {}, false});
      if (!stage(name_, staged_.back(), true, mode_)) changedMeanwhile();
    }
  } catch (const Failure& f) {
    undo();
    if (f.isChangedMeanwhile()) throw;  // no advice to turn the backups off fits
    throw Failure(target_, "cannot keep the old file as " + wanted_.bak + " (" + f.where().message +
                               "), so it is not replaced; --no-backup replaces it without keeping "
                               "it");
  }
}

void BackupSet::place() {
  try {
    for (Staged& b : staged_) {
      if (b.temp.empty()) continue;
      if (b.replaces) {
        {
          // Until .bak is replaced, a signal removes the held .bak, a second
          // name of it; from then on the held one is all that is left of the
          // .bak before, and it stays, under a name that says what it holds.
          SignalsHeld held;
          held_.registered.forget();
          folder_.replace(b.temp, b.name);
        }
        // Still there when both were names of one file.
        if (int error = folder_.remove(b.temp)) {
          cleanupFailures_.push_back({b.temp, b.role, error, false});
        }
      } else {
        try {
          folder_.moveToNewName(b.temp, b.name);
        } catch (const Failure& f) {
          if (f.error() != EEXIST) throw;
          // A .orig appeared meanwhile: the first one stays.
          removeStaged(b);
          continue;
        }
      }
      b.registered.forget();
      placed_.push_back(std::move(b));
      b = Staged();  // placed: nothing of it for an undo to remove
    }
  } catch (const Failure& f) {
    undo();
    throw Failure(target_, "cannot keep the old file beside it (" + f.where().message +
                               "), so it is not replaced; --no-backup replaces it without "
                               "keeping it");
  }
  staged_.clear();
}

void BackupSet::finish() noexcept {
  for (const Staged& b : placed_) kept_.push_back(folder_.pathOf(b.name));
  placed_.clear();
  if (!held_.temp.empty()) {
    if (int error = folder_.remove(held_.temp)) {
      cleanupFailures_.push_back({held_.temp, held_.role, error, false});
    }
    held_ = Staged();
  }
  tellCleanupFailures();
}

// A clean-up that failed is a warning, which says what the file left holds.
void BackupSet::tellCleanupFailures() noexcept {
  for (const CleanupFailure& left : cleanupFailures_) {
    if (warnings_ == nullptr) break;
    const std::string file = folder_.pathOf(left.temp);
    try {
      warnings_->add(target_, 0,
                     (left.notPutBack ? "cannot put " + file + " back as " + wanted_.bak
                                      : "cannot remove " + file) +
                         " (" + systemReason(left.error) + "), which " +
                         leftoverText(left.role, name_));
    } catch (...) {
    }
  }
  cleanupFailures_.clear();
}

void BackupSet::removeStaged(Staged& staged) noexcept {
  if (!staged.temp.empty()) folder_.remove(staged.temp);
  staged.registered.forget();
  staged.temp.clear();
}

void BackupSet::undo() noexcept {
  bool heldIsTheOnlyCopy = false;
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (it->replaces && !held_.temp.empty()) {
      try {
        folder_.replace(held_.temp, it->name);
        held_.temp.clear();
      } catch (const Failure& f) {
        // The held copy stays, under a name that says what it holds, and no
        // later clean-up may remove it.
        heldIsTheOnlyCopy = true;
        cleanupFailures_.push_back(
            {held_.temp, held_.role, f.error() != 0 ? f.error() : EIO, true});
        held_ = Staged();
      }
    } else {
      folder_.remove(it->name);
    }
  }
  placed_.clear();
  for (Staged& b : staged_) removeStaged(b);
  staged_.clear();
  if (!heldIsTheOnlyCopy) removeStaged(held_);
  tellCleanupFailures();
}

}  // namespace frame
