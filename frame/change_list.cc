/*
 * Collects the differences between two sets of counts and records already held in memory, and
 * stores a line for each. The limit is applied only when shown() is called, so one list can be
 * shown at different lengths. Notes are kept apart from the changes and follow them.
 */
#include "frame/change_list.h"

#include <algorithm>

namespace frame {

void ChangeList::count(const std::string& what, std::uint32_t before, std::uint32_t after,
                       const std::string& unit) {
  if (before == after) return;
  lines_.push_back(what + ": " + std::to_string(before) + " -> " + std::to_string(after) + unit);
}

void ChangeList::records(const std::function<std::string(std::size_t)>& label,
                         const std::vector<Record>& before, const std::vector<Record>& after) {
  std::size_t places = std::max(before.size(), after.size());
  for (std::size_t i = 0; i < places; ++i) {
    if (i >= before.size()) {
      lines_.push_back(label(i + 1) + ": added");
    } else if (i >= after.size()) {
      lines_.push_back(label(i + 1) + ": removed");
    } else {
      // Stops at the shorter of the two records, so neither is indexed past its end.
      for (std::size_t f = 0; f < after[i].size() && f < before[i].size(); ++f) {
        if (before[i][f] == after[i][f]) continue;
        lines_.push_back(label(i + 1) + ", field " + std::to_string(f + 1) + ": " +
                         std::to_string(before[i][f]) + " -> " + std::to_string(after[i][f]));
      }
    }
  }
}

std::vector<std::string> ChangeList::shown(std::size_t limit) const {
  std::vector<std::string> out;
  // 12 lines with a limit of 10 give 10 lines and "and 2 more changes"; a limit of 0 leaves just
  // the count. Notes are outside the limit.
  std::size_t cut = std::min(lines_.size(), limit);
  out.assign(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(cut));
  std::size_t more = lines_.size() - cut;
  if (more > 0)
    out.push_back("and " + std::to_string(more) + (more == 1 ? " more change" : " more changes"));
  out.insert(out.end(), notes_.begin(), notes_.end());
  return out;
}

}  // namespace frame
