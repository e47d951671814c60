// The part of the file layer that both platforms share; the rest is in
// os_file_posix.cc and os_file_windows.cc.
#include "frame/files/os_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "frame/base/ascii.h"
#include "frame/base/diagnostic.h"
#include "frame/files/fault_injection.h"
#include "frame/files/os_file_internal.h"

namespace frame {
namespace os {

void fail(const std::string& path, const char* action, int error) {
  throw Failure::withError(path, std::string(action) + ": " + systemReason(error), error);
}

void checkFault(FileOperation operation, const std::string& path, const char* action) {
  if (int error = injectedFault(operation, path)) fail(path, action, error);
}

// An injected fault wins over the real result, so a call that in fact succeeded can be reported as
// failed.
int injectedOr(int error, FileOperation operation, const std::string& path) {
  int injected = injectedFault(operation, path);
  return injected != 0 ? injected : error;
}

// Call it straight after the call it judges, before another one can overwrite errno. A failure
// that left errno at 0 becomes EIO, since 0 would read as success.
int errnoIf(bool failed) { return !failed ? 0 : errno != 0 ? errno : EIO; }

void pointsNowhere(const std::string& path, const std::string& target) {
  throw Failure::withError(path, "is a symbolic link to '" + target + "', which does not exist",
                           ENOENT);
}

// The descriptor is closed before the throw, as no File owns it yet. A folder gets a message of
// its own, but both failures carry the same error value.
void failToOpenForReading(const std::string& path, int fd, int error) {
  if (fd >= 0) closeFd(fd);
  if (pathKind(path) == PathKind::kDirectory) {
    throw Failure::withError(path, "is a folder, not a file", error);
  }
  fail(path, "cannot open", error);
}

}  // namespace os

using os::closeFd;

void changedWhileRead(const std::string& path) {
  // No call failed: the file's length did not hold.
  throw Failure(path, "changed while it was read; try again when nothing writes it");
}

std::string systemReason(int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty()) reason[0] = lowerAscii(reason[0]);
  return reason;
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      id_(other.id_),
      unnamed_(other.unnamed_),
      vanishes_(other.vanishes_),
      opened_(other.opened_) {
  // Leaves the source without a descriptor, so that its destructor does not close the one taken
  // over here.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // An error from this close is dropped; call close() first where it matters.
    if (fd_ >= 0) closeFd(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    id_ = other.id_;
    unnamed_ = other.unnamed_;
    vanishes_ = other.vanishes_;
    opened_ = other.opened_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) closeFd(fd_);
}

// Asks again after a short read: for n = 10, reads of 6 and 4 return 10, while 6 and then 0 (end
// of file) return 6.
std::size_t File::readFully(char* buffer, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    std::size_t got = read(buffer + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void File::readExactly(char* buffer, std::size_t n) {
  if (readFully(buffer, n) != n) changedWhileRead(path_);
}

void File::copyThroughBuffer(File& source, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  os::asCopySource([&] { source.seek(offset); });
  // At most 1 MiB is held at a time: a length of 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20)));
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    os::asCopySource([&] { source.readExactly(buffer.data(), want); });
    write(buffer.data(), want);
    length -= want;
  }
}

bool File::changedSinceOpened() {
  if (!opened_) return false;
  Opened now = lookNow();
  return now.size != opened_->size || now.changed != opened_->changed;
}

void File::close() {
  int fd = fd_;
  // Cleared before the close, so that when this throws the destructor does not close the same
  // number again, which may belong to another file by then.
  fd_ = -1;
  int error = os::errnoIf(closeFd(fd) != 0);
  // EINTR leaves the descriptor closed on Linux: nothing is lost then.
  if (error == EINTR) error = 0;
  // Comes after EINTR is forgiven, so an injected EINTR is still reported.
  error = os::injectedOr(error, FileOperation::kClose, path_);
  if (error != 0) os::fail(path_, "cannot close", error);
}

}  // namespace frame
