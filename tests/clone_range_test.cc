// The whole blocks of a copy that can be shared: only where both offsets
// stand at one place in a block, and never past the range's end.
#include "frame/files/clone_range.h"

#include <gtest/gtest.h>

namespace {

TEST(WholeBlocksTest, SharesOnlyAlignedWholeBlocksWithinTheRange) {
  struct Case {
    const char* what;
    std::uint64_t offset, at, length, block;
    std::uint64_t head, bytes;
  };
  const Case cases[] = {
      {"both at a block's start", 4096, 8192, 3 * 4096, 4096, 0, 3 * 4096},
      {"one place in a block, past its start", 100, 4196, 3 * 4096, 4096, 3996, 2 * 4096},
      {"other places in a block", 100, 200, 10 * 4096, 4096, 0, 0},
      {"a tail that ends mid-block", 0, 0, 2 * 4096 + 1000, 4096, 0, 2 * 4096},
      {"less than a block after the head", 100, 100, 4000, 4096, 0, 0},
      {"a range shorter than a block", 0, 0, 4095, 4096, 0, 0},
      {"no sharing here", 0, 0, 1 << 20, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::os::WholeBlocks whole = frame::os::wholeBlocks(c.offset, c.at, c.length, c.block);
    EXPECT_EQ(whole.bytes, c.bytes);
    if (c.bytes > 0) {
      EXPECT_EQ(whole.head, c.head);
      EXPECT_LE(whole.head + whole.bytes, c.length);
      EXPECT_EQ((c.offset + whole.head) % c.block, 0u);
      EXPECT_EQ((c.at + whole.head) % c.block, 0u);
    }
  }
}

}  // namespace
