#include "frame/commit/temporary_names.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "frame/base/ascii.h"
#include "frame/files/path_parts.h"

namespace frame {
namespace {

const char* roleWord(TemporaryRole role) {
  switch (role) {
    case TemporaryRole::kNew:
      return "new";
    case TemporaryRole::kBackup:
      return "bak";
    case TemporaryRole::kHeldBackup:
      return "held";
  }
  return "new";
}

// splitmix64's step: every bit of the result depends on every bit of `x`.
std::uint64_t stir(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Eight hex digits that differ from run to run and from name to name: two
// clocks, where this process's stack lies (address space randomisation
// moves it at every start) and a count, stirred. A name need not be secret,
// only unlikely to be taken, and a taken one is never used: the caller
// draws again. (No std::random_device: it asks the processor what it can
// do at every use, which a virtual machine traps at microseconds a time.)
std::string randomSuffix() {
  static std::uint64_t counter = 0;
  int onStack = 0;
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      stir(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())) ^
      stir(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&onStack)));
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  std::uint64_t bits = stir(seed + ++counter);
  for (int i = 0; i < 8; ++i, bits >>= 4) s += kDigits[bits & 0xF];
  return s;
}

bool isHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The part of `name` a temporary carries: all of it, but for a name so long
// that the temporary's would pass the 255 bytes most file systems allow.
std::string carried(const std::string& name) {
  constexpr std::size_t kMost = 255 - std::char_traits<char>::length(".oq-held-12345678..tmp");
  return name.size() <= kMost ? name : name.substr(0, kMost);
}

}  // namespace

std::string temporaryName(TemporaryRole role, const std::string& name) {
  return std::string(".oq-") + roleWord(role) + "-" + randomSuffix() + "." + carried(name) + ".tmp";
}

std::vector<Leftover> leftoversOf(const std::vector<std::string>& entries,
                                  const std::string& fullName) {
  const std::string name = carried(fullName);
  std::vector<Leftover> found;
  for (const std::string& entry : entries) {
    if (entry.compare(0, 4, ".oq-") != 0) continue;  // most names in a folder: at one look
    for (TemporaryRole role :
         {TemporaryRole::kNew, TemporaryRole::kBackup, TemporaryRole::kHeldBackup}) {
      std::string head = std::string(".oq-") + roleWord(role) + "-";
      const std::size_t fixed = head.size() + 8 + 1 + 4;  // XXXXXXXX . .tmp
      if (entry.size() != fixed + name.size() || entry.compare(0, head.size(), head) != 0 ||
          !isHex(entry.substr(head.size(), 8)) || entry[head.size() + 8] != '.' ||
          !endsWith(entry, ".tmp") ||
          !equalNoCase(entry.substr(head.size() + 9, name.size()), name)) {
        continue;
      }
      found.push_back({entry, role});
    }
  }
  return found;
}

std::string leftoverText(TemporaryRole role, const std::string& name, const std::string& alsoAs) {
  switch (role) {
    case TemporaryRole::kNew:
      return "holds a new " + name + " that was never put in place; it may be deleted";
    case TemporaryRole::kBackup:
      return "holds a copy of " + name + " made as its backup; it may be deleted";
    case TemporaryRole::kHeldBackup:
      if (!alsoAs.empty()) {
        return "holds the " + name + ".bak before the last build, which " + alsoAs +
               " holds too: it may be deleted";
      }
      return "holds the " + name + ".bak before the last build, its only copy: rename it to " +
             name + ".bak to keep it, or delete it";
  }
  return "";
}

}  // namespace frame
