// Whose symbolic links a run follows, on POSIX systems: see link_owners.h.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/files/link_owners.h"
#include "frame/files/os_file_internal.h"

namespace frame {
namespace {

// The name of the user `uid` as /etc/passwd gives it, else the number: read
// directly, since a static program has no name service to ask.
std::string userName(uid_t uid) {
  std::string number = std::to_string(uid);
  if (FILE* f = std::fopen("/etc/passwd", "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      std::string entry = line;
      std::size_t a = entry.find(':'), b = entry.find(':', a + 1), c = entry.find(':', b + 1);
      if (c != std::string::npos && entry.compare(b + 1, c - b - 1, number) == 0) {
        std::fclose(f);
        return "'" + entry.substr(0, a) + "' (" + number + ")";
      }
    }
    std::fclose(f);
  }
  return number;
}

constexpr int kMostLinks = 40;  // as many as the system follows

FileId idOf(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Who `way` is, as the kernel takes it now: for a path whose last part is
// "." or "..", or that has none ("/").
std::optional<FileId> lookedUp(const std::string& way) {
  struct stat st;
  if (::stat(way.empty() ? "." : way.c_str(), &st) != 0) return std::nullopt;
  return idOf(st);
}

// Walks `way` (the path named, or where a link on it leads) one part at a
// time: "a", "a/b", "a/b/c". The kernel follows every link before the part
// looked at, and each of those was looked at here first, so a link is met
// exactly where the kernel would take it. Returns who the last part is, as
// these looks found it (not a look after them, which a link put there
// meanwhile would lead elsewhere); nullopt when it is missing.
std::optional<FileId> walk(const std::string& path, const std::string& way, int& links) {
  std::optional<FileId> last;
  bool looked = false;  // at a part of it: else it is "/" or ""
  std::size_t at = way.find_first_not_of('/');
  while (at != std::string::npos && at < way.size()) {
    std::size_t end = way.find('/', at);
    if (end == std::string::npos) end = way.size();
    const std::string part = way.substr(at, end - at);
    const std::string upTo = way.substr(0, end);
    at = way.find_first_not_of('/', end);
    looked = true;
    if (part == "." || part == "..") {  // never a link
      last = lookedUp(upTo);
      continue;
    }
    struct stat st;
    int error =
        os::injectedOr(os::errnoIf(::lstat(upTo.c_str(), &st) != 0), FileOperation::kLookUp, upTo);
    // Missing or out of reach from here on: the open says so.
    if (error == ENOENT || error == ENOTDIR || error == EACCES) return std::nullopt;
    if (error != 0) os::fail(path, "cannot look at it", error);
    if (!S_ISLNK(st.st_mode)) {
      last = idOf(st);
      continue;
    }
    os::refuseForeignLink(path, upTo, static_cast<unsigned>(st.st_uid));
    if (++links > kMostLinks) throw Failure(path, "is a chain of more than 40 symbolic links");
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(upTo.c_str(), buffer.data(), buffer.size());
    if (n < 0) os::fail(path, "cannot read the symbolic link", os::errnoIf(true));
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    // A relative link leads on from its own folder, as the kernel takes it.
    if (!target.empty() && target[0] != '/') {
      std::size_t slash = upTo.find_last_of('/');
      if (slash != std::string::npos) target.insert(0, upTo, 0, slash + 1);
    }
    last = walk(path, target, links);
  }
  return looked ? last : lookedUp(way);
}

}  // namespace

void os::refuseForeignLink(const std::string& path, const std::string& link, unsigned owner) {
  if (owner == 0 || owner == static_cast<unsigned>(::geteuid())) return;
  std::string which = link == path ? "is a symbolic link"
                                   : "leads through the symbolic link '" + link + "', which is one";
  throw Failure::withError(path,
                           which + " of user " + userName(static_cast<uid_t>(owner)) +
                               ", not of you or root: it is not followed, and nothing is replaced",
                           ELOOP);
}

std::optional<FileId> os::trustedWay(const std::string& path) {
  int links = 0;
  return walk(path, path, links);
}

}  // namespace frame
