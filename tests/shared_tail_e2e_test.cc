// quarvel on a file system whose files may share blocks (btrfs, on an image
// the test makes and mounts on a loop device): where the tail keeps its
// place in a block, the new CAM file shares the old file's blocks instead of
// a copy of them, and is byte for byte what a copy would have made. That
// needs root, loop devices and btrfs-progs; elsewhere the test is skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/files/fault_injection.h"
#include "quarvel/quarvel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/mount_point.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

// `tool` in the usual folders for programs, or empty.
std::string findTool(const std::string& tool) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder;
    candidate.append("/").append(tool);
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Runs `exe` with `args`, its output into `out` (a file), and returns its status.
int runTool(const std::string& exe, const std::vector<std::string>& args,
            const std::string& out = "") {
  SpawnOptions o;
  o.dir = "/";  // every path given is a full one
  o.out = out;
  return waitFor(spawn(exe, args, o));
}

// A btrfs image of the scratch folder, mounted on `folder` of it while it
// lives; reason() says why not where it cannot be.
class BtrfsImage : public MountPoint {
 public:
  BtrfsImage(const Scratch& s, const std::string& folder) : MountPoint(s.path(folder)) {
    std::string why = make(s, folder);
    if (why.empty()) {
      succeeded();
    } else {
      failed(why);
    }
  }

 private:
  // Makes the image and mounts it: "" once mounted, else why not.
  std::string make(const Scratch& s, const std::string& folder) {
    if (::geteuid() != 0) return "mounting an image on a loop device needs root";
    if (::access("/dev/loop-control", F_OK) != 0) return "there are no loop devices here";
    std::string mkfs = findTool("mkfs.btrfs"), mount = findTool("mount");
    if (mkfs.empty() || findTool("btrfs").empty() || mount.empty()) {
      return "btrfs-progs (mkfs.btrfs, btrfs) or mount is not installed";
    }
    s.makeFolder(folder);
    std::string image = s.path(folder + ".img");
    s.write(folder + ".img", "");
    if (::truncate(image.c_str(), 512 << 20) != 0 || runTool(mkfs, {"-q", image}) != 0) {
      return "mkfs.btrfs could not make an image";
    }
    if (runTool(mount, {"-o", "loop", image, path()}) != 0) {
      return "the image could not be mounted on a loop device";
    }
    return "";
  }
};

// The bytes of `path` that no other file shares, as `btrfs filesystem du`
// counts them; -1 when it cannot tell.
long long exclusiveBytes(const Scratch& s, const std::string& path) {
  ::sync();
  std::string listing = s.path("du.txt");
  if (runTool(findTool("btrfs"), {"filesystem", "du", "--raw", path}, listing) != 0) return -1;
  std::stringstream lines(s.read("du.txt"));
  std::string header, total, exclusive;
  std::getline(lines, header);
  lines >> total >> exclusive;
  try {
    return std::stoll(exclusive);
  } catch (...) {
    return -1;
  }
}

// A CAM file of `count` cameras (fields 0) and a tail of `tail` bytes that
// tells its blocks apart.
std::string camFile(int count, std::size_t tail) {
  std::string bytes = le32({count});
  bytes.resize(4 + 36 * static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < tail; ++i) bytes += static_cast<char>(i * 7 + i / 4093);
  return bytes;
}

struct SharedTailCase {
  std::string name;
  int oldCount;  // the new file has 2 cameras
  bool shared;   // its tail shares the old file's blocks
};

// The tail moves by whole blocks where the camera block loses 1024 cameras:
// 36 * 1024 bytes are 9 blocks of 4096.
const SharedTailCase kSharedTailCases[] = {
    {"same_camera_count", 2, true},
    {"camera_block_shorter_by_whole_blocks", 1026, true},
    {"camera_block_of_another_size", 3, false},
};

class SharedTailTest : public ::testing::TestWithParam<SharedTailCase> {};

TEST_P(SharedTailTest, TheTailSharesTheOldBlocksWhereItKeepsItsPlaceInABlock) {
  const SharedTailCase& c = GetParam();
  Scratch s;
  BtrfsImage disk(s, "disk");
  if (!disk.mounted()) GTEST_SKIP() << "no btrfs image to test on: " << disk.reason();

  constexpr std::size_t kTail = 32 << 20;
  const std::string old = camFile(c.oldCount, kTail);
  s.write("disk/t.cam", old);
  s.write("disk/t.ca_", camCount("2") + camBlock(1) + camBlock(2));
  RunResult r = s.run(kQuarvel.exe, {"disk/t.ca_"});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string tail = camTail(old, static_cast<std::size_t>(c.oldCount));
  std::string block = le32({2});
  for (int n = 1; n <= 2; ++n) block += le32(camFields(n));
  EXPECT_BYTES_EQ(s.read("disk/t.cam"), block + tail)
      << "the new file is not the new block and the old tail";
  EXPECT_BYTES_EQ(s.read("disk/t.cam.bak"), old) << "the backup is not the old file";

  long long exclusive = exclusiveBytes(s, s.path("disk/t.cam"));
  ASSERT_GE(exclusive, 0) << "btrfs filesystem du gave no figure";
  if (c.shared) {
    EXPECT_LE(exclusive, 1 << 20);
  } else {
    EXPECT_GE(exclusive, static_cast<long long>(kTail));
  }
}

INSTANTIATE_TEST_SUITE_P(Tails, SharedTailTest, ::testing::ValuesIn(kSharedTailCases), ByName());

// A share that the file system refuses (as btrfs may, for a range it
// cannot share now) leaves the tail to be copied (which the kernel may
// still do by sharing): it is whole, never a hole where the share was meant
// to be.
TEST_P(SharedTailTest, ATailWhoseShareIsRefusedIsCopiedWhole) {
  const SharedTailCase& c = GetParam();
  Scratch s;
  BtrfsImage disk(s, "disk");
  if (!disk.mounted()) GTEST_SKIP() << "no btrfs image to test on: " << disk.reason();
  constexpr std::size_t kTail = 4 << 20;
  const std::string old = camFile(c.oldCount, kTail);
  s.write("disk/t.cam", old);
  s.write("disk/t.ca_", camCount("2") + camBlock(1) + camBlock(2));
  frame::setSharesRefused(true);
  RunResult r = runInProcess(quarvel::tool(), {"disk/t.ca_"}, s);
  frame::setSharesRefused(false);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string block = le32({2});
  for (int n = 1; n <= 2; ++n) block += le32(camFields(n));
  EXPECT_BYTES_EQ(s.read("disk/t.cam"), block + camTail(old, static_cast<std::size_t>(c.oldCount)));
}

// The old CAM file written in place once its head was read and before its
// tail is shared (the game saving meanwhile): the shared blocks are the new
// ones, the head the old: a file that never existed. The run refuses, and
// nothing is replaced.
TEST_P(SharedTailTest, AFileWrittenBeforeItsTailIsSharedGivesNoBuild) {
  const SharedTailCase& c = GetParam();
  Scratch s;
  BtrfsImage disk(s, "disk");
  if (!disk.mounted()) GTEST_SKIP() << "no btrfs image to test on: " << disk.reason();
  constexpr std::size_t kTail = 1 << 20;
  const std::string old = camFile(c.oldCount, kTail);
  s.write("disk/t.cam", old);
  s.write("disk/t.ca_", camCount("2") + camBlock(1) + camBlock(2));
  std::string saved = old;
  saved.back() = static_cast<char>(saved.back() + 1);
  bool written = false;
  frame::setFaultHook([&](frame::FileOperation o, const std::string&) {
    if (o == frame::FileOperation::kHoldFolder && !written) {
      written = true;
      std::fstream f(s.path("disk/t.cam"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(-1, std::ios::end);
      f.put(saved.back());
    }
    return 0;
  });
  RunResult r = runInProcess(quarvel::tool(), {"disk/t.ca_"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(written);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("t.cam: error: changed while it was read; try again when nothing writes it"),
            std::string::npos)
      << r.err;
  EXPECT_BYTES_EQ(s.read("disk/t.cam"), saved);
  EXPECT_FALSE(s.exists("disk/t.cam.bak"));
}

}  // namespace
