#include "frame/safe_output.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "frame/diagnostic.h"
#include "frame/file_names.h"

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

}  // namespace

SafeOutputFile::SafeOutputFile(std::string target) : target_(std::move(target)) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = target_ + "." + randomSuffix() + ".tmp";
    try {
      std::optional<File> file = File::createNew(candidate);
      if (!file) continue;  // name taken: draw another
      temp_ = std::move(candidate);
      file_ = std::move(*file);
      return;
    } catch (const Failure& f) {
      // Name the file the user asked for, not our temporary.
      throw Failure(target_, f.where().message);
    }
  }
  throw Failure(target_, "cannot create a temporary file beside it");
}

SafeOutputFile::~SafeOutputFile() {
  if (!committed_ && !temp_.empty()) {
    file_ = File();  // close before removing: Windows cannot remove an open file
    removeFile(temp_);
  }
}

// Runs `step`; a failure of the temporary file is told as one of the target,
// the file the user knows.
template <class Step>
void SafeOutputFile::asTarget(Step step) {
  try {
    step();
  } catch (const Failure& f) {
    if (f.where().file != temp_) throw;
    throw Failure(target_, f.where().message);
  }
}

void SafeOutputFile::write(std::string_view bytes) {
  asTarget([&] { file_.write(bytes.data(), bytes.size()); });
}

void SafeOutputFile::copyFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  asTarget([&] { file_.copyFrom(source, offset, length); });
}

void SafeOutputFile::commit() { finish(true); }

void SafeOutputFile::commitNew() { finish(false); }

void SafeOutputFile::finish(bool replace) {
  asTarget([&] {
    file_.sync();
    file_.close();
    if (replace) {
      replaceFile(temp_, target_);
    } else {
      moveToNewName(temp_, target_);
    }
  });
  committed_ = true;
  syncFolder(folderOf(target_));
}

}  // namespace frame
