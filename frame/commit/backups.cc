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

// Makes `made.temp` the file `from` holds: a second name of it where the
// file system has hard links, else a copy with `mode`. With
// `mustBeExpected`, the file must be the one the replace planned for.
// False when `from` is not there.
bool BackupSet::copyOrLink(const std::string& from, Made& made, bool mustBeExpected,
                           unsigned mode) {
  const TemporaryRole role =
      from == wanted_.bak ? TemporaryRole::kHeldBackup : TemporaryRole::kBackup;
  for (int attempt = 0; attempt < 100; ++attempt) {
    made.temp = temporaryName(role, name_);
    {
      SignalsHeld held;  // a name is registered before a signal can come
      bool linked = false;
      try {
        linked = folder_.link(from, made.temp);
      } catch (const Failure& f) {
        if (f.error() == EEXIST) continue;  // name taken: draw another
        if (f.error() == ENOENT) return false;
        throw;
      }
      if (linked) {
        made.slot = rememberTemporary(folder_.descriptor(), made.temp, folder_.pathOf(made.temp));
        if (mustBeExpected && folder_.entry(made.temp).id != expected_) {
          removeMade(made);
          changedMeanwhile();
        }
        return true;
      }
    }
    // No hard links here: a copy, made under a name of its own. A copy of
    // the .bak before that has a name while it is written (no unnamed files)
    // is named as a backup copy of that .bak, which may be deleted: a kill
    // may cut it short. Only whole is it named as the held .bak. A copy
    // waits on the disk: a signal is not held up meanwhile.
    SignalsLetThrough copying;
    const std::string whole = made.temp;
    if (role == TemporaryRole::kHeldBackup) {
      made.temp = temporaryName(TemporaryRole::kBackup, wanted_.bak);
    }
    std::optional<File> copy;
    {
      SignalsHeld held;
      copy = folder_.createTemporary(made.temp);
      if (!copy) continue;
      if (copy->named()) {
        made.slot = rememberTemporary(folder_.descriptor(), made.temp, folder_.pathOf(made.temp));
      }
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
      if (!wasNamed) made.temp = whole;
      copy->close();
      if (made.temp != whole) {
        folder_.moveToNewName(made.temp, whole);
        forgetTemporary(made.slot);
        made.slot = -1;
        made.temp = whole;
      }
      if (made.slot < 0) {
        made.slot = rememberTemporary(folder_.descriptor(), made.temp, folder_.pathOf(made.temp));
      }
    } catch (...) {
      bool named = copy->named();
      *copy = File();
      if (named) folder_.remove(made.temp);
      forgetTemporary(made.slot);
      made = Made{"", made.name, -1, made.replaces};
      throw;
    }
    return true;
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

void BackupSet::prepare() {
  if (wanted_.bak.empty()) return;
  try {
    if (folder_.entry(wanted_.bak).kind != PathKind::kMissing) {
      held_ = Made{"", wanted_.bak, -1, true};
      if (!copyOrLink(wanted_.bak, held_, false, folder_.entry(wanted_.bak).mode)) held_ = Made();
    }
    made_.push_back(Made{"", wanted_.bak, -1, true});
    if (!copyOrLink(name_, made_.back(), true, mode_)) changedMeanwhile();
    if (!wanted_.orig.empty()) {
      made_.push_back(Made{"", wanted_.orig, -1, false});
      if (!copyOrLink(name_, made_.back(), true, mode_)) changedMeanwhile();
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
    for (Made& b : made_) {
      if (b.temp.empty()) continue;
      if (b.replaces) {
        {
          // Until .bak is replaced, a signal removes the held .bak, a second
          // name of it; from then on the held one is all that is left of the
          // .bak before, and it stays, under a name that says what it holds.
          SignalsHeld held;
          forgetTemporary(held_.slot);
          held_.slot = -1;
          folder_.replace(b.temp, b.name);
        }
        // Still there when both were names of one file.
        if (int error = folder_.remove(b.temp)) left_.push_back({b, error, false});
      } else {
        try {
          folder_.moveToNewName(b.temp, b.name);
        } catch (const Failure& f) {
          if (f.error() != EEXIST) throw;
          // A .orig appeared meanwhile: the first one stays.
          removeMade(b);
          continue;
        }
      }
      forgetTemporary(b.slot);
      b.slot = -1;
      placed_.push_back(b);
      b.temp.clear();
    }
  } catch (const Failure& f) {
    undo();
    throw Failure(target_, "cannot keep the old file beside it (" + f.where().message +
                               "), so it is not replaced; --no-backup replaces it without "
                               "keeping it");
  }
  made_.clear();
}

void BackupSet::finish() noexcept {
  for (const Made& b : placed_) kept_.push_back(folder_.pathOf(b.name));
  placed_.clear();
  if (!held_.temp.empty()) {
    if (int error = folder_.remove(held_.temp)) left_.push_back({held_, error, false});
    held_ = Made();
  }
  tellLeft();
}

// A clean-up that failed is a warning, which says what the file left holds.
void BackupSet::tellLeft() noexcept {
  for (const Left& left : left_) {
    if (warnings_ == nullptr) break;
    const std::string file = folder_.pathOf(left.made.temp);
    TemporaryRole role = left.made.temp.rfind(".oq-held-", 0) == 0 ? TemporaryRole::kHeldBackup
                                                                   : TemporaryRole::kBackup;
    try {
      warnings_->add(target_, 0,
                     (left.notPutBack ? "cannot put " + file + " back as " + wanted_.bak
                                      : "cannot remove " + file) +
                         " (" + systemReason(left.error) + "), which " + leftoverText(role, name_));
    } catch (...) {
    }
  }
  left_.clear();
}

void BackupSet::removeMade(Made& made) noexcept {
  if (!made.temp.empty()) folder_.remove(made.temp);
  forgetTemporary(made.slot);
  made.slot = -1;
  made.temp.clear();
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
        left_.push_back({held_, f.error() != 0 ? f.error() : EIO, true});
        forgetTemporary(held_.slot);
        held_ = Made();
      }
    } else {
      folder_.remove(it->name);
    }
  }
  placed_.clear();
  for (Made& b : made_) removeMade(b);
  made_.clear();
  if (!heldIsTheOnlyCopy) removeMade(held_);
  tellLeft();
}

}  // namespace frame
