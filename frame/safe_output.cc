#include "frame/safe_output.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "frame/diagnostic.h"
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
  if (state.exists && pathKind(file) == PathKind::kDirectory) {
    throw Failure(target, "is a folder, not a file: it is not replaced");
  }
  if (state.exists && state.readOnly) {
    throw Failure(target,
                  "is read-only, so it is not replaced: make it writable (Properties, or chmod "
                  "u+w) if it should be");
  }
  return file;
}

}  // namespace

void SafeOutputFile::checkTarget(const std::string& target) {
  TargetState state;
  std::string file = replaceable(target, state);
  if (int error = folderRefusal(folderOf(file))) {
    throw Failure(shownFolder(file),
                  "cannot create " + nameOf(target) + " in this folder: " + systemReason(error));
  }
}

SafeOutputFile::SafeOutputFile(std::string target) : target_(std::move(target)) {
  TargetState state;
  file_ = replaceable(target_, state);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folderOf(file_) + ".oq-" + randomSuffix() + ".tmp";
    std::optional<File> created;
    try {
      created = File::createNew(candidate);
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
    slot_ = rememberTemporary(temp_);
    break;
  }
  if (temp_.empty()) throw Failure(target_, "cannot create a temporary file beside it");
  if (state.exists) {
    asTarget([&] { out_.setMode(state.mode); });
  }
}

SafeOutputFile::~SafeOutputFile() {
  if (!committed_) discard();
}

void SafeOutputFile::discard() noexcept {
  if (temp_.empty()) return;
  out_ = File();  // close before removing: Windows cannot remove an open file
  removeFile(temp_);
  forgetTemporary(slot_);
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
  asTarget([&] {
    out_.sync();
    out_.close();
    if (replace) {
      replaceFile(temp_, file_);
    } else {
      moveToNewName(temp_, file_);
    }
  });
  committed_ = true;
  forgetTemporary(slot_);
  try {
    syncFolder(folderOf(file_));
  } catch (const Failure& f) {
    throw Failure(target_,
                  "was written and is in place, but its folder could not be flushed to "
                  "disk (" +
                      f.where().message +
                      "), so a power cut now could still "
                      "lose it");
  }
}

}  // namespace frame
