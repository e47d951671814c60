/*
 * Serves byte ranges of a file from one buffer, refilled when a request falls outside it, or
 * straight from memory when there is no file; number reads and the comparison both go through that
 * one path.
 */
#include "frame/binary/byte_window.h"

#include <algorithm>

#include "frame/base/little_endian.h"

namespace frame {

std::string_view ByteWindow::bytes(std::uint64_t offset, std::size_t n) {
  if (file_ == nullptr) return memory_.substr(static_cast<std::size_t>(offset), n);
  // A range that straddles the window's end reloads too: with bytes 0 to 65535 held, four bytes at
  // 65534 restart the window at 65534.
  if (offset < start_ || offset + n > start_ + window_.size()) {
    // The window moves on to `offset`: reads go forward, a window at a time.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::size_t>(n, kWindow), size_ - std::min(offset, size_)));
    window_.resize(want);
    if (file_->readFullyAt(offset, window_.data(), want) != want) changedWhileRead(file_->path());
    start_ = offset;
  }
  return std::string_view(window_).substr(static_cast<std::size_t>(offset - start_), n);
}

std::uint32_t ByteWindow::fixed32(std::uint64_t offset) {
  return getFixed32(bytes(offset, 4).data());
}

bool sameBytes(ByteWindow& a, ByteWindow& b) {
  if (a.size() != b.size()) return false;
  for (std::uint64_t at = 0; at < a.size(); at += ByteWindow::kWindow) {
    std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(ByteWindow::kWindow, a.size() - at));
    if (a.bytes(at, n) != b.bytes(at, n)) return false;
  }
  return true;
}

}  // namespace frame
