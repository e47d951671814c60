// The FAT-like file system of tests/fat_like_fs.py (a FUSE pass-through
// in Python: no modes, no links, no files without a name, and torn reads
// on request), mounted on a folder of a test's scratch folder while the
// object lives (POSIX).
//
// Where it cannot be mounted, why() says why, for the test's skip: not
// root, no /dev/fuse, no fusermount, no python3 with fusepy, or a mount
// that fails.
#ifndef TESTS_FAT_LIKE_MOUNT_H_
#define TESTS_FAT_LIKE_MOUNT_H_

#include <string>
#include <vector>

class Scratch;

class FatLikeMount {
 public:
  // The files of folder `backing` of `s` seen at its folder `mountPoint`;
  // setting a mode there fails with `chmodError` ("ENOSYS", "EPERM");
  // `options` go to the file system as they are ("--tear", ...).
  FatLikeMount(const Scratch& s, const std::string& backing, const std::string& mountPoint,
               const std::string& chmodError, const std::vector<std::string>& options = {});
  ~FatLikeMount() { unmount(); }
  FatLikeMount(const FatLikeMount&) = delete;
  FatLikeMount& operator=(const FatLikeMount&) = delete;

  const std::string& why() const { return why_; }
  // The requests refused, the files created and the reads torn so far, a
  // line each.
  std::string log() const;

  // Unmounts, and ends the file system's process (which a mount that
  // failed may leave running).
  void unmount();

 private:
  const Scratch& s_;
  std::string mountPoint_;
  std::string fusermount_;
  std::string why_;
  int pid_ = -1;
  bool mounted_ = false;
};

#endif  // TESTS_FAT_LIKE_MOUNT_H_
