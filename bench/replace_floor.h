// What the disk alone costs a replace, measured in this process, to read
// the typical-track ratios by: the floor's replace (a new file flushed,
// renamed over the old one, the folder flushed so that the rename survives
// a power cut), beside the same steps as the programs take them with the
// same bytes (the old file also kept as a backup by hard links, the .bak
// before held until the new file is in place). Where the two are alike,
// what a program takes beyond the floor is its own work, not the disk's.
#ifndef BENCH_REPLACE_FLOOR_H_
#define BENCH_REPLACE_FLOOR_H_

#include <cstddef>
#include <filesystem>

namespace bench {

struct ReplaceFloor {
  double floorMs = 0;  // best run, in milliseconds
  double replaceMs = 0;
};

// Times both `runs` times each, alternately, in `dir` (which must hold no
// files of the names "floor.*"), with `bytes` bytes; leaves nothing there.
ReplaceFloor measureReplaceFloor(const std::filesystem::path& dir, std::size_t bytes, int runs);

}  // namespace bench

#endif  // BENCH_REPLACE_FLOOR_H_
