// Hostile and broken input, end to end: each gives the result the layouts
// define or a clear error with status 1, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

std::string garbage(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

struct BadInput {
  const char* name;
  bool quarvel;
  std::string info;
  std::string cam;     // quarvel only: the old CAM file
  int status;          // 0 or 1
  std::string output;  // the file written when status is 0, if the layout defines it
};

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, GivesTheDefinedResultOrAClearError) {
  const BadInput& c = GetParam();
  Scratch s;
  s.write(c.quarvel ? "t.ca_" : "t.sc_", c.info);
  if (c.quarvel) s.write("t.cam", c.cam);
  RunResult r = s.run(c.quarvel ? kQuarvel.exe : kOstrel.exe, {c.quarvel ? "t.ca_" : "t.sc_"});
  std::string written = c.quarvel ? "t.cam" : "t.scr";
  ASSERT_EQ(r.status, c.status) << r.err;  // a crash would show as 128 + signal
  if (c.status == 1) {
    EXPECT_NE(r.err, "");
    // Nothing was written: the old CAM file is as it was, no SCR file exists.
    if (c.quarvel) {
      EXPECT_BYTES_EQ(s.read("t.cam"), c.cam);
    } else {
      EXPECT_FALSE(s.exists("t.scr"));
    }
  } else if (!c.output.empty()) {
    EXPECT_BYTES_EQ(s.read(written), c.output);
  }
}

const std::string kNoViews = le32({0, 0});
const std::string kCam = le32({1, 1, 2, 3, 4, 5, 6, 7, 8, 9}) + "tail";

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    testing::Values(
        BadInput{"scr_binary_garbage", false, garbage(4096, 1), "", 0, kNoViews},
        BadInput{"scr_nul_bytes", false, std::string(1000, '\0'), "", 1, ""},
        BadInput{"scr_nul_in_values", false,
                 scrHeader("1", {"1"}) + "e\r\n\r\n" +
                     at("f", 33,
                        std::string("\0"
                                    "5",
                                    2)) +
                     at("f", 33, "6") + at("f", 33, "7") + at("f", 33, "8"),
                 "", 1, ""},
        BadInput{"scr_megabyte_line", false, std::string(1 << 20, 'x'), "", 0, kNoViews},
        BadInput{"scr_megabyte_line_then_header", false,
                 std::string(1 << 20, 'x') + "\n" + scrHeader("1", {"1"}) + scrEntry(1, 2, 3, 4),
                 "", 0, le32({1, 1, 1, 2, 3, 4})},
        BadInput{"scr_ctrl_z_first", false, "\x1A" + scrHeader("1", {"1"}) + scrEntries(1), "", 0,
                 kNoViews},
        BadInput{"scr_empty", false, "", "", 0, kNoViews},
        BadInput{"scr_all_crs", false, std::string(5000, '\r'), "", 1, ""},  // old Mac text
        BadInput{"scr_negative_view_count", false, scrHeader("-5", {"1", "1"}) + scrEntries(2), "",
                 0, le32({-5, 1, 1, 1, 0, 0, -1, 2, 0, 0, -2})},
        BadInput{"scr_huge_entry_count", false, scrHeader("1", {"99999999999"}), "", 1, ""},
        BadInput{"scr_negative_entry_count", false, scrHeader("2", {"-2", "4"}), "", 1, ""},
        BadInput{"cam_binary_garbage", true, garbage(4096, 2), kCam, 0, le32({0}) + "tail"},
        // Garbage after a camera line is read as its block, until a Ctrl-Z in
        // it ends the file inside the block.
        BadInput{"cam_garbage_block", true, "Camera 5\n" + garbage(2000, 4), kCam, 1, ""},
        BadInput{"cam_nul_bytes", true, std::string(1000, '\0'), kCam, 1, ""},
        BadInput{"cam_megabyte_line", true, std::string(1 << 20, 'x'), kCam, 0, le32({0}) + "tail"},
        BadInput{"cam_ctrl_z_first", true, "\x1A" + camCount("1") + camBlock(1), kCam, 0,
                 le32({0}) + "tail"},
        BadInput{"cam_all_crs", true, std::string(5000, '\r'), kCam, 1, ""},
        BadInput{"cam_negative_count", true, camCount("-1"), kCam, 1, ""},
        BadInput{"cam_huge_count", true, camCount("4294967295"), kCam, 1, ""},
        BadInput{"cam_negative_camera", true, camCount("1") + camBlock(-1), kCam, 1, ""},
        BadInput{"cam_huge_camera", true, camCount("1") + camBlock("2147483647", {}), kCam, 1, ""},
        BadInput{"cam_file_of_0_bytes", true, camCount("0"), "", 1, ""},
        BadInput{"cam_file_of_1_byte", true, camCount("0"), "\x01", 1, ""},
        BadInput{"cam_file_of_3_bytes", true, camCount("0"), std::string(3, '\0'), 1, ""},
        BadInput{"cam_file_of_garbage", true, camCount("0"), garbage(1000, 3), 1, ""}),
    ByName());

}  // namespace
