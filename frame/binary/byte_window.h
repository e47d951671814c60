// The bytes of a binary file read a window at a time, where they are asked
// for: an old file is compared field by field, and decoded, without being
// held in memory, whatever its size. The same over bytes in memory, for
// tests and fuzzers.
#ifndef FRAME_BINARY_BYTE_WINDOW_H_
#define FRAME_BINARY_BYTE_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/files/os_file.h"

namespace frame {

class ByteWindow {
 public:
  // The bytes most held at a time.
  static constexpr std::size_t kWindow = std::size_t{64} * 1024;

  // Bytes [0, size) of `file`, which stays open while the window is used.
  ByteWindow(File& file, std::uint64_t size) : file_(&file), size_(size) {}
  // Bytes in memory, which stay there while the window is used.
  explicit ByteWindow(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}

  std::uint64_t size() const { return size_; }

  // Bytes [offset, offset + n) (n at most kWindow, offset + n at most
  // size()), valid until the next call. Throws the error of
  // changedWhileRead() when the file ends before them.
  std::string_view bytes(std::uint64_t offset, std::size_t n);

  // The 32-bit little-endian number at `offset`.
  std::uint32_t fixed32(std::uint64_t offset);

 private:
  File* file_ = nullptr;
  std::string_view memory_;
  std::uint64_t size_ = 0;
  std::string window_;
  std::uint64_t start_ = 0;  // where window_ starts in the file
};

// Whether `a` and `b` hold the same bytes, compared a window at a time.
bool sameBytes(ByteWindow& a, ByteWindow& b);

}  // namespace frame

#endif  // FRAME_BINARY_BYTE_WINDOW_H_
