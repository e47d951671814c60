/*
 * Times two ways of replacing a file durably, the bare one and the one that keeps a backup, and
 * returns the fastest run of each in milliseconds. Both work in turn on the same names in one
 * folder, through its descriptor. Each round first writes the old files again and flushes the
 * folder, outside the timed span.
 */
#include "bench/replace_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {
namespace {

double nowMs() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void writeFile(int dir, const char* name, const std::string& bytes) {
  int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror(name);
    ::close(fd);
  }
}

// The floor's replace of floor.old (floor_main.cc).
void floorReplace(int dir, const std::string& bytes) {
  // O_EXCL needs the name to be free; the rename below frees it again for the next round.
  int fd = ::openat(dir, "floor.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("floor.new");
  ::fsync(fd);
  ::close(fd);
  ::renameat(dir, "floor.new", dir, "floor.old");
  ::fsync(dir);
}

// The programs' replace of floor.old, which has a backup floor.old.bak.
void replace(int dir, const std::string& bytes) {
  // A hard link cannot take a name that exists, so the new backup is linked as floor.bak.new and
  // then renamed over the old one. floor.old thus names a whole file at every step.
  int fd = ::openat(dir, "floor.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("floor.new");
  ::fsync(fd);
  ::close(fd);
  ::linkat(dir, "floor.old.bak", dir, "floor.held", 0);  // the old backup, until the end
  ::linkat(dir, "floor.old", dir, "floor.bak.new", 0);
  ::renameat(dir, "floor.bak.new", dir, "floor.old.bak");
  ::renameat(dir, "floor.new", dir, "floor.old");
  ::unlinkat(dir, "floor.held", 0);
  ::fsync(dir);
}

}  // namespace

// `runs` must be at least 1, as the minimum of an empty list cannot be read.
ReplaceFloor measureReplaceFloor(const std::filesystem::path& folder, std::size_t bytes, int runs) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string content(bytes, 'x');
  std::vector<double> floors, replaces;
  for (int i = 0; i < runs; ++i) {
    writeFile(dir, "floor.old", content);
    ::fsync(dir);
    double t = nowMs();
    floorReplace(dir, content);
    floors.push_back(nowMs() - t);

    writeFile(dir, "floor.old", content);
    writeFile(dir, "floor.old.bak", content);
    ::fsync(dir);
    t = nowMs();
    replace(dir, content);
    replaces.push_back(nowMs() - t);
  }
  for (const char* name : {"floor.old", "floor.old.bak"}) ::unlinkat(dir, name, 0);
  ::close(dir);
  // Other work on the disk only adds time, so the minimum is nearest the bare cost: of 3.1, 2.4
  // and 5.0 ms it gives 2.4.
  return {*std::min_element(floors.begin(), floors.end()),
          *std::min_element(replaces.begin(), replaces.end())};
}

}  // namespace bench
