/*
 * Builds the names of temporary files and finds such names again among a folder's entries, with a
 * text that tells the user what each one holds. Builder and finder share the role words, the
 * suffix length and the cut of long names: change the pattern in one without the other and
 * leftovers go unseen.
 */
#include "frame/temporary_names.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "frame/file_names.h"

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

std::string randomSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // The clock alone is enough: a name that is taken is never reused.
  }
  // The counter gives calls within one clock tick different seeds even when the random device
  // fails.
  std::mt19937_64 mix(seed + ++counter);
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  std::uint64_t bits = mix();
  // Takes four bits at a time from the lowest: bits ending in 0x3a start the suffix with "a3".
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
  // With the longest role word the fixed part is 22 bytes, which leaves 233 for the name.
  constexpr std::size_t kMost = 255 - std::char_traits<char>::length(".oq-held-12345678..tmp");
  return name.size() <= kMost ? name : name.substr(0, kMost);
}

}  // namespace

std::string temporaryName(TemporaryRole role, const std::string& name) {
  return std::string(".oq-") + roleWord(role) + "-" + randomSuffix() + "." + carried(name) + ".tmp";
}

std::vector<Leftover> leftoversOf(const std::vector<std::string>& entries,
                                  const std::string& fullName) {
  // Cut as temporaryName() cuts it, else a long name would never match.
  const std::string name = carried(fullName);
  std::vector<Leftover> found;
  for (const std::string& entry : entries) {
    for (TemporaryRole role :
         {TemporaryRole::kNew, TemporaryRole::kBackup, TemporaryRole::kHeldBackup}) {
      std::string head = std::string(".oq-") + roleWord(role) + "-";
      const std::size_t fixed = head.size() + 8 + 1 + 4;  // XXXXXXXX . .tmp
      // The length comes first, as it keeps the substr() and index uses behind it inside the
      // entry. For "a.scr" in the role "new" it is 8 + 8 + 1 + 4 + 5 = 26.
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

// Expects the name without .bak, which the held case appends itself.
std::string leftoverText(TemporaryRole role, const std::string& name) {
  switch (role) {
    case TemporaryRole::kNew:
      return "holds a new " + name + " that was never put in place; it may be deleted";
    case TemporaryRole::kBackup:
      return "holds a copy of " + name + " made as its backup; it may be deleted";
    case TemporaryRole::kHeldBackup:
      return "holds the " + name + ".bak before the last build, its only copy: rename it to " +
             name + ".bak to keep it, or delete it";
  }
  return "";
}

}  // namespace frame
