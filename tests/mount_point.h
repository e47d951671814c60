// A file system that a test mounts on a folder of its scratch folder, and
// that is unmounted when the object goes (POSIX). Where it cannot be
// mounted, reason() says why, for the test's skip.
#ifndef TESTS_MOUNT_POINT_H_
#define TESTS_MOUNT_POINT_H_

#include <sys/mount.h>

#include <string>
#include <utility>

class MountPoint {
 public:
  MountPoint(const MountPoint&) = delete;
  MountPoint& operator=(const MountPoint&) = delete;
  ~MountPoint() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 protected:
  explicit MountPoint(std::string path) : path_(std::move(path)) {}
  // The file system is mounted on path(), or cannot be for `reason`.
  void succeeded() { mounted_ = true; }
  void failed(std::string reason) { reason_ = std::move(reason); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string reason_;
};

#endif  // TESTS_MOUNT_POINT_H_
