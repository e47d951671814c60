// What the disk alone costs a replace, measured in this process, to read
// the typical-track ratios by: the least that a new file flushed to disk
// takes (what `dd conv=fsync` does), beside the least that the programs'
// replace takes with the same bytes (the new file flushed, the old file
// kept as a backup by hard links, the new one renamed over it, the folder
// flushed so that the rename survives a power cut).
#ifndef BENCH_REPLACE_FLOOR_H_
#define BENCH_REPLACE_FLOOR_H_

#include <cstddef>
#include <filesystem>

namespace bench {

struct ReplaceFloor {
  double newFileMs = 0;  // best run, in milliseconds
  double replaceMs = 0;
};

// Times both `runs` times each, alternately, in `dir` (which must hold no
// files of the names "floor.*"), with `bytes` bytes; leaves nothing there.
ReplaceFloor measureReplaceFloor(const std::filesystem::path& dir, std::size_t bytes, int runs);

}  // namespace bench

#endif  // BENCH_REPLACE_FLOOR_H_
