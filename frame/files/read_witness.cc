#include "frame/files/read_witness.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/files/os_file.h"

namespace frame {

void ByteDigest::mix(std::uint64_t word) {
  state_ = (state_ ^ word) * 0x9e3779b97f4a7c15ULL;
  state_ ^= state_ >> 29;
}

void ByteDigest::add(const char* bytes, std::size_t n) {
  length_ += n;
  if (tailLength_ > 0) {
    std::size_t take = std::min(n, 8 - tailLength_);
    std::memcpy(tail_ + tailLength_, bytes, take);
    tailLength_ += take;
    bytes += take;
    n -= take;
    if (tailLength_ < 8) return;
    std::uint64_t word;
    std::memcpy(&word, tail_, 8);
    mix(word);
    tailLength_ = 0;
  }
  for (; n >= 8; bytes += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    mix(word);
  }
  std::memcpy(tail_, bytes, n);
  tailLength_ = n;
}

std::uint64_t ByteDigest::value() const {
  std::uint64_t word = 0;
  std::memcpy(&word, tail_, tailLength_);
  std::uint64_t v = (state_ ^ word) * 0x9e3779b97f4a7c15ULL ^ length_;
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  return v ^ (v >> 33);
}

namespace {
ReadWitness* current = nullptr;
}  // namespace

ReadWitness::ReadWitness(std::string path) : path_(std::move(path)) { current = this; }

ReadWitness::~ReadWitness() {
  if (current == this) current = nullptr;
}

ReadWitness* ReadWitness::of(const std::string& path) {
  return current != nullptr && current->path_ == path ? current : nullptr;
}

ByteDigest digestOf(const std::string& path, std::uint64_t length) {
  File file = File::openForReading(path);
  // As large as the file, up to 64 KB: a buffer larger than what it holds
  // would cost its pages for nothing.
  std::vector<char> buffer(static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(length, 1), 64 * 1024)));
  ByteDigest digest;
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    std::size_t got = file.readFully(buffer.data(), want);
    digest.add(buffer.data(), got);
    if (got < want) break;
    length -= got;
  }
  file.close();
  return digest;
}

}  // namespace frame
