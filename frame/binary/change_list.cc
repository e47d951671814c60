/*
 * Collects the differences between two binary files as lines of text, and counts those past the
 * limit instead of storing them. Counts, free-form changes and record comparisons all go through
 * add(), which applies the limit. shown() then joins the stored lines, the number left out and the
 * notes.
 */
#include "frame/binary/change_list.h"

#include <algorithm>

#include "frame/base/little_endian.h"

namespace frame {

template <class Line>
void ChangeList::add(const Line& line) {
  // `line` is a callable, so the text, label included, is built only when it is kept; a long list
  // of changes costs one increment each.
  if (lines_.size() < kShown) {
    lines_.push_back(line());
  } else {
    ++more_;
  }
}

void ChangeList::count(const std::string& what, std::uint32_t before, std::uint32_t after,
                       const std::string& unit) {
  if (before == after) return;
  add([&] { return what + ": " + std::to_string(before) + " -> " + std::to_string(after) + unit; });
}

void ChangeList::change(std::string line) {
  add([&] { return std::move(line); });
}

void ChangeList::records(const std::function<std::string(std::uint64_t)>& label, std::size_t fields,
                         std::uint64_t beforeCount, const RecordAt& before,
                         std::uint64_t afterCount, const RecordAt& after) {
  std::uint64_t places = std::max(beforeCount, afterCount);
  for (std::uint64_t i = 0; i < places; ++i) {
    // With 3 records before and 4 after, index 3 is past the old list and is reported as place 4,
    // added; before(3) is never asked for.
    if (i >= beforeCount) {
      add([&] { return label(i + 1) + ": added"; });
    } else if (i >= afterCount) {
      add([&] { return label(i + 1) + ": removed"; });
    } else {
      std::string_view was = before(i), is = after(i);
      if (was == is) continue;
      for (std::size_t f = 0; f < fields; ++f) {
        // Shown as signed, so the bytes FF FF FF FF read as -1.
        auto a = static_cast<std::int32_t>(getFixed32(was.data() + 4 * f));
        auto b = static_cast<std::int32_t>(getFixed32(is.data() + 4 * f));
        if (a == b) continue;
        add([&] {
          return label(i + 1) + ", field " + std::to_string(f + 1) + ": " + std::to_string(a) +
                 " -> " + std::to_string(b);
        });
      }
    }
  }
}

std::vector<std::string> ChangeList::shown() const {
  std::vector<std::string> out = lines_;
  if (more_ > 0) {
    out.push_back("and " + std::to_string(more_) + (more_ == 1 ? " more change" : " more changes"));
  }
  out.insert(out.end(), notes_.begin(), notes_.end());
  return out;
}

}  // namespace frame
