#include "frame/safe_output.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#ifdef _WIN32
#include <windows.h>

#include "frame/windows_text.h"
#else
#include <unistd.h>
#endif

#include "frame/diagnostic.h"
#include "frame/fault_injection.h"
#include "frame/file_names.h"
#include "frame/temporary_files.h"

namespace frame {
namespace {

std::string randomSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // The clock alone is enough: createNew() never reuses an existing name.
  }
  std::mt19937_64 mix(seed + ++counter);
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  std::uint64_t bits = mix();
  for (int i = 0; i < 8; ++i, bits >>= 4) s += kDigits[bits & 0xF];
  return s;
}

// The folder of `path` as a message shows it.
std::string shownFolder(const std::string& path) {
  std::string folder = folderOf(path);
  return folder.empty() ? "." : folder;
}

// Makes `to` a new name of the file `from` (a hard link). False, with
// nothing made, where the file system has no hard links (FAT on a memory
// stick, some network shares); throws Failure naming `to`, with its error
// number, for every other failure, EEXIST included.
bool linkFile(const std::string& from, const std::string& to) {
  int error = 0;
#ifdef _WIN32
  if (!CreateHardLinkW(toWide(to).c_str(), toWide(from).c_str(), nullptr)) {
    DWORD code = GetLastError();
    error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? EEXIST
            : code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
                    code == ERROR_TOO_MANY_LINKS || code == ERROR_NOT_SAME_DEVICE ||
                    code == ERROR_ACCESS_DENIED  // network shares: a copy says why if it fails too
                ? ENOTSUP
                : EIO;
  }
#else
  if (::link(from.c_str(), to.c_str()) != 0) error = errno;
#endif
  if (int injected = injectedFault(FileOperation::kLink, to)) {
    if (error == 0) removeFile(to);  // as if it had never been made
    error = injected;
  }
  if (error == 0) return true;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
      error == EXDEV) {
    return false;
  }
  throw Failure::withError(to, "cannot link: " + systemReason(error), error);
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

// The file that replacing `target` replaces, and its state; throws for a
// target that is not to be replaced.
std::string replaceable(const std::string& target, TargetState& state) {
  std::string file = followLinks(target);
  state = targetState(file);
  if (state.exists && state.folder) {
    throw Failure(target, "is a folder, not a file: it is not replaced");
  }
  if (state.exists && state.readOnly) {
    throw Failure(target,
                  "is read-only, so it is not replaced: make it writable (Properties, or chmod "
                  "u+w) if it should be");
  }
#ifdef _WIN32
  // A file another program holds open without letting others delete it
  // (the game, an editor) cannot be replaced, nor can a new name of it be
  // removed again: wait for it as a replace would, and refuse it before
  // anything is made beside it.
  for (int attempt = 0; state.exists; ++attempt) {
    HANDLE handle = CreateFileW(toWide(file).c_str(), DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      break;
    }
    DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) break;
    if (attempt >= 40) {
      throw Failure(target,
                    "cannot replace: it is in use by another program (is the game running?)");
    }
    Sleep(50);
  }
#endif
  return file;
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

}  // namespace

void SafeOutputFile::checkTarget(const std::string& target, const Backups& backups) {
  TargetState state;
  std::string file = replaceable(target, state);
  if (state.exists) checkBackups(target, backups);
  if (int error = folderRefusal(folderOf(file))) {
    throw Failure(shownFolder(file),
                  "cannot create " + nameOf(target) + " in this folder: " + systemReason(error));
  }
}

SafeOutputFile::SafeOutputFile(std::string target, const Backups& backups)
    : target_(std::move(target)) {
  watchSignals();
  TargetState state;
  file_ = replaceable(target_, state);
  if (state.exists && !backups.bak.empty()) {
    // A backup in the way is refused now; the backups themselves are made
    // at the commit, so that nothing but the new file is there until then.
    checkBackups(target_, backups);
    backups_wanted_ = backups;
    mode_ = state.mode;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryName();
    SignalsHeld held;  // a named one is registered before a signal can come
    std::optional<File> created;
    try {
      created = File::createTemporary(candidate);
    } catch (const Failure& f) {
      // The folder is at fault (it may not be written, it is gone): name it.
      // Anything else is told as the target's, the file the user knows.
      int error = f.error();
      if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT) {
        throw Failure(shownFolder(file_), "cannot create " + nameOf(target_) +
                                              " in this folder: " + systemReason(error));
      }
      throw Failure(target_, f.where().message);
    }
    if (!created) continue;  // name taken: draw another
    temp_ = std::move(candidate);
    out_ = std::move(*created);
    if (out_.named()) {
      named_ = true;
      slot_ = rememberTemporary(temp_);
    }
    break;
  }
  if (temp_.empty()) throw Failure(target_, "cannot create a temporary file beside it");
  try {
    if (state.exists) {
      asTarget([&] { out_.setMode(state.mode); });
    }
  } catch (...) {
    // No destructor runs for an object that was never made.
    discard();
    throw;
  }
}

SafeOutputFile::~SafeOutputFile() {
  if (!committed_) {
    discard();
    undoBackups();
    removePrepared();
  }
}

std::string SafeOutputFile::temporaryName() const {
  return folderOf(file_) + ".oq-" + randomSuffix() + ".tmp";
}

// Gives `file`, made by File::createTemporary() to be `temp`, its name on
// disk (another one, into `temp`, if that is taken meanwhile), and
// registers it under `slot` for removal by a signal.
void SafeOutputFile::keep(File& file, std::string& temp, int& slot) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    SignalsHeld held;
    bool registered = file.named();  // when it was made
    if (file.keepAs(temp)) {
      if (!registered) slot = rememberTemporary(temp);
      return;
    }
    temp = temporaryName();
  }
  throw Failure(temp, "cannot create a temporary file beside it");
}

// The old file, under a temporary name beside it: a new name of the same
// file where the file system has hard links, else a copy with its mode.
SafeOutputFile::Prepared SafeOutputFile::prepare(const std::string& from, const std::string& name,
                                                 bool replace, unsigned mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Prepared made{temporaryName(), name, -1, replace};
    {
      SignalsHeld held;
      bool linked = false;
      try {
        linked = linkFile(from, made.temp);
      } catch (const Failure& f) {
        if (f.error() == EEXIST) continue;  // name taken: draw another
        throw;
      }
      if (linked) {
        made.slot = rememberTemporary(made.temp);
        return made;
      }
    }
    // A name of its own: where a link was made and then failed, its name
    // may linger until the file is closed (Windows).
    made.temp = temporaryName();
    std::optional<File> copy;
    {
      SignalsHeld held;
      copy = File::createTemporary(made.temp);
      if (!copy) continue;
      if (copy->named()) made.slot = rememberTemporary(made.temp);  // a copy cut short goes too
    }
    try {
      File old = File::openForReading(from);
      copy->copyFrom(old, 0, old.size());
      copy->setMode(mode);
      copy->sync();
      keep(*copy, made.temp, made.slot);
      copy->close();
    } catch (...) {
      bool named = copy->named();
      *copy = File();
      if (named) removeFile(made.temp);
      forgetTemporary(made.slot);
      throw;
    }
    return made;
  }
  throw Failure(name, "cannot create a temporary file beside it");
}

void SafeOutputFile::prepareBackups() {
  const Backups& backups = backups_wanted_;
  if (backups.bak.empty()) return;
  try {
    if (pathKind(backups.bak) != PathKind::kMissing) {
      previous_ = prepare(backups.bak, backups.bak, true, targetState(backups.bak).mode);
    }
    backups_.push_back(prepare(file_, backups.bak, true, mode_));
    if (!backups.orig.empty()) backups_.push_back(prepare(file_, backups.orig, false, mode_));
  } catch (const Failure& f) {
    removePrepared();
    discard();
    throw Failure(target_, "cannot keep the old file as " + nameOf(backups.bak) + " (" +
                               f.where().message +
                               "), so it is not replaced; --no-backup replaces it without keeping "
                               "it");
  }
}

// Moves the backups into place, just before the replace.
void SafeOutputFile::placeBackups() {
  // From here the .bak held back is all that is left of the one before: a
  // signal now must not remove it (it stays under its temporary name).
  forgetTemporary(previous_.slot);
  previous_.slot = -1;
  for (Prepared& b : backups_) {
    if (b.replace) {
      replaceFile(b.temp, b.name);
      removeFile(b.temp);  // still there when both were names of one file
    } else {
      try {
        moveToNewName(b.temp, b.name);
      } catch (const Failure&) {
        if (pathKind(b.name) == PathKind::kMissing) throw;
        // A .orig appeared meanwhile: the first one stays.
        removeFile(b.temp);
        forgetTemporary(b.slot);
        b.temp.clear();
        continue;
      }
    }
    forgetTemporary(b.slot);
    placed_.push_back(b);
    b.temp.clear();
  }
  backups_.clear();
}

// The replace did not happen: the backups placed go, and a .bak that was
// there before comes back.
void SafeOutputFile::undoBackups() noexcept {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (it->replace && !previous_.temp.empty()) {
      try {
        replaceFile(previous_.temp, it->name);
        removeFile(previous_.temp);
      } catch (...) {
        // The held copy stays under its temporary name: nothing is lost.
      }
      forgetTemporary(previous_.slot);
      previous_ = Prepared();
    } else {
      removeFile(it->name);
    }
  }
  placed_.clear();
}

void SafeOutputFile::removePrepared() noexcept {
  for (Prepared& b : backups_) {
    if (b.temp.empty()) continue;
    removeFile(b.temp);
    forgetTemporary(b.slot);
  }
  backups_.clear();
  if (!previous_.temp.empty()) {
    removeFile(previous_.temp);
    forgetTemporary(previous_.slot);
    previous_ = Prepared();
  }
}

void SafeOutputFile::discard() noexcept {
  if (temp_.empty()) return;
  out_ = File();  // close before removing: Windows cannot remove an open file; an unnamed one goes
  if (named_) removeFile(temp_);
  forgetTemporary(slot_);
  slot_ = -1;
  named_ = false;
  temp_.clear();
}

// Runs `step`; a failure of the temporary file, or of the file a link
// leads to, is told as one of the target, the file the user knows.
template <class Step>
void SafeOutputFile::asTarget(Step step) {
  try {
    step();
  } catch (const Failure& f) {
    if (f.where().file != temp_ && f.where().file != file_) throw;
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

void SafeOutputFile::finish(bool replace) {
  asTarget([&] { out_.sync(); });
  prepareBackups();
  // Only now, complete and on disk, does the new file get a name.
  asTarget([&] {
    keep(out_, temp_, slot_);
    named_ = true;
    out_.close();
  });
  try {
    placeBackups();
  } catch (const Failure& f) {
    undoBackups();
    removePrepared();
    discard();
    throw Failure(target_, "cannot keep the old file beside it (" + f.where().message +
                               "), so it is not replaced; --no-backup replaces it without "
                               "keeping it");
  }
  try {
    asTarget([&] {
      if (replace) {
        replaceFile(temp_, file_);
      } else {
        moveToNewName(temp_, file_);
      }
    });
  } catch (...) {
    undoBackups();
    removePrepared();
    throw;
  }
  committed_ = true;
  forgetTemporary(slot_);
  for (const Prepared& b : placed_) kept_.push_back(b.name);
  placed_.clear();
  removePrepared();  // the .bak held in case the replace failed
  try {
    syncFolder(folderOf(file_));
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
