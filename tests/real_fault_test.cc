// Real faults, where the machine allows them: a full disk (a small tmpfs,
// which needs root) and a file-size limit that kills the program in the
// middle of a write. Each time, the old file must survive intact.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/e2e_support.h"
#include "tests/mount_point.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

std::string camFile(int count, std::size_t tail) {
  std::string bytes = le32({count});
  bytes.resize(4 + 36 * static_cast<std::size_t>(count) + tail, '\x5A');
  return bytes;
}

// A tmpfs of `size` bytes mounted on a folder of the scratch folder while
// it lives.
class SmallDisk : public MountPoint {
 public:
  SmallDisk(const Scratch& s, const std::string& folder, const char* size)
      : MountPoint(s.path(folder)) {
    s.makeFolder(folder);
    std::string options = std::string("size=") + size;
    if (::mount("tmpfs", path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      succeeded();
    } else {
      failed(std::strerror(errno));
    }
  }
};

TEST(RealFaultTest, AFullDiskLeavesTheOldFilesIntact) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  Scratch s;
  SmallDisk disk(s, "disk", "128k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();

  // quarvel: the new file does not fit beside the old one.
  const std::string cam = camFile(2, std::size_t{80} * 1024);
  s.write("disk/t.cam", cam);
  s.write("disk/t.ca_", camCount("2") + camBlock(1) + camBlock(2));
  RunResult q = s.run(kQuarvel.exe, {"disk/t.ca_"});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.err.find("quarvel:disk/t.cam: error: cannot write: no space left on device"),
            std::string::npos)
      << q.err;
  EXPECT_BYTES_EQ(s.read("disk/t.cam"), cam);
  EXPECT_EQ(s.entries("disk"), (std::vector<std::string>{"t.ca_", "t.cam"}));

  // ostrel: the disk is full to the last block.
  const std::string scr = le32({1, 1, 9, 9, 9, 9});
  s.write("disk/t.scr", scr);
  s.write("disk/t.sc_", scrHeader("2", {"25", "25"}) + scrEntries(50));
  s.write("disk/filler",
          std::string(std::size_t{128} * 1024, 'f'));  // cut short where the disk ends
  RunResult o = s.run(kOstrel.exe, {"disk/t.sc_"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no space left on device"), std::string::npos) << o.err;
  EXPECT_EQ(s.read("disk/t.scr"), scr);
  EXPECT_EQ(s.entries("disk"),
            (std::vector<std::string>{"filler", "t.ca_", "t.cam", "t.sc_", "t.scr"}));
}

TEST(RealFaultTest, AProgramKilledMidWriteLeavesTheOldFileIntact) {
  Scratch s;
  const std::string cam = camFile(3, 300000);
  s.write("t.cam", cam);
  s.write("t.ca_", camCount("3") + camBlock(1) + camBlock(2) + camBlock(3));
  RunResult q = s.run(kQuarvel.exe, {"t.ca_"}, "", 022, 100000);
  EXPECT_NE(q.status, 0);  // killed by SIGXFSZ, or stopped by the failed write
  EXPECT_BYTES_EQ(s.read("t.cam"), cam);

  std::string scr = le32({1, 0});
  s.write("t.scr", scr);
  s.write("t.sc_", scrHeader("1", {"50"}) + scrEntries(50));
  RunResult o = s.run(kOstrel.exe, {"t.sc_"}, "", 022, 100);
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(s.read("t.scr"), scr);
}

}  // namespace
