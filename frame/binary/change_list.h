// What a build changes in the file it replaces, said in the modder's terms:
// "view 1, entry 2, field 3: 4500 -> 4600", "cameras: 3 -> 4". Both binary
// formats are counts followed by records of 32-bit fields, so one list
// serves both: a program adds its counts, then compares its records place
// by place.
#ifndef FRAME_BINARY_CHANGE_LIST_H_
#define FRAME_BINARY_CHANGE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The most of an old file that is read to be compared: a file of more
// records than that was not built by these programs, and is not listed
// change by change.
inline constexpr std::uint64_t kComparedBytes = 16u << 20;

class ChangeList {
 public:
  // The changes shown word for word; those past them are counted.
  static constexpr std::size_t kShown = 10;

  // `same` says whether the build writes the very bytes that are there,
  // as the caller found by comparing them: that is told by the bytes, not
  // by whether a change was found to list.
  explicit ChangeList(bool same) : same_(same) {}
  // `before` and `after` are the whole of what a build compares (the old
  // file and the new one, as bytes); `sameRest` says whether the rest of
  // the two files, compared apart (the tails of two CAM files), is the same
  // too.
  ChangeList(std::string_view before, std::string_view after, bool sameRest = true)
      : same_(before == after && sameRest) {}

  // "<what>: 2 -> 3<unit>" when `before` and `after` differ.
  void count(const std::string& what, std::uint32_t before, std::uint32_t after,
             const std::string& unit = "");

  // A change said in the caller's own words ("view 2: removed (1 entry)").
  void change(std::string line);

  // The bytes of the record at 0-based place `i` of one file: its fields,
  // 32-bit little-endian numbers, valid until that file's next call.
  using RecordAt = std::function<std::string_view(std::uint64_t i)>;

  // Compares the records of one list place by place, `fields` fields each:
  // a field that differs gives "<label(i)>, field F: A -> B"; a record that
  // only `after` has, "<label(i)>: added"; one that only `before` has,
  // "<label(i)>: removed". `i` is the record's 1-based place. The records
  // are asked for in file order, a record of the same bytes in both is
  // passed over whole, and only the lines shown are written out.
  void records(const std::function<std::string(std::uint64_t)>& label, std::size_t fields,
               std::uint64_t beforeCount, const RecordAt& before, std::uint64_t afterCount,
               const RecordAt& after);

  // A line of its own ("the tail of 280 bytes is kept").
  void note(std::string line) { notes_.push_back(std::move(line)); }

  // Whether the build writes the very bytes that are there.
  bool same() const { return same_; }
  // Whether there is no change to list.
  bool empty() const { return lines_.empty() && more_ == 0; }

  // The first kShown changes, then "and N more changes"; then the notes.
  std::vector<std::string> shown() const;

 private:
  // A change: written out by `line` while fewer than kShown are, else
  // counted.
  template <class Line>
  void add(const Line& line);

  std::vector<std::string> lines_;
  std::uint64_t more_ = 0;
  std::vector<std::string> notes_;
  bool same_;
};

}  // namespace frame

#endif  // FRAME_BINARY_CHANGE_LIST_H_
