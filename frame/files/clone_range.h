// Sharing a range of one file with another, where the file system keeps
// files in blocks that files may share (btrfs, XFS): the new file gets the
// old file's blocks without a byte being copied, and a change to either
// later gives that one a block of its own.
//
// Only whole blocks can be shared, and only at the same place in a block in
// both files: the source's offset and the destination's must leave the same
// remainder by the block size. A range copied so is split in three: the
// bytes before the first whole block (copied), the whole blocks (shared),
// the bytes behind the last (copied). Part of the file layer (os_file.h):
// File::copyFrom shares what it can, and copies the rest.
#ifndef FRAME_FILES_CLONE_RANGE_H_
#define FRAME_FILES_CLONE_RANGE_H_

#include <cstdint>

namespace frame {
namespace os {

// The whole blocks of `length` bytes that go from `offset` in one file to
// `at` in another, in blocks of `block` bytes: the bytes before them
// (`head`) and the whole blocks (`bytes`, 0 when there are none: the two
// offsets stand at different places in a block, or the range holds no
// whole block).
struct WholeBlocks {
  std::uint64_t head = 0;
  std::uint64_t bytes = 0;
};
inline WholeBlocks wholeBlocks(std::uint64_t offset, std::uint64_t at, std::uint64_t length,
                               std::uint64_t block) {
  WholeBlocks whole;
  if (block == 0 || offset % block != at % block) return whole;
  std::uint64_t head = (block - at % block) % block;
  if (head >= length) return whole;
  whole.head = head;
  whole.bytes = (length - head) / block * block;
  return whole;
}

// The block size of the file system that holds the open file `fd` for
// sharing, or 0 when it cannot be told, the file system is one known to
// share nothing (ext4, tmpfs, FAT), or there is no such thing here.
std::uint64_t shareBlockSize(int fd);

// Makes bytes [at, at + length) of the open file `to` share those of `from`
// at `offset` (FICLONERANGE on Linux), both ranges whole blocks; `to` ends
// at `at` or further. 0 when they do; else the errno value of a file system
// that refuses (it shares nothing, the files lie on two file systems, the
// offsets are not whole blocks there), and of any other failure: the
// caller copies the range instead, and a real fault shows there.
int shareRange(int from, std::uint64_t offset, int to, std::uint64_t at, std::uint64_t length);

}  // namespace os
}  // namespace frame

#endif  // FRAME_FILES_CLONE_RANGE_H_
