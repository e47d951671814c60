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

void SafeOutputFile::write(std::string_view bytes) {
  try {
    file_.write(bytes.data(), bytes.size());
  } catch (const Failure& f) {
    throw Failure(target_, f.where().message);
  }
}

void SafeOutputFile::commit() {
  try {
    file_.sync();
    file_.close();
    replaceFile(temp_, target_);
  } catch (const Failure& f) {
    throw Failure(target_, f.where().message);
  }
  committed_ = true;
  syncFolder(folderOf(target_));
}

}  // namespace frame
