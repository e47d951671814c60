// A digest of the bytes a reader took from a file, for the one who asked
// for it but does not hold the reader: the run that checks whether a save
// tore the read of an info file (racy_stamp.h) while the program's own
// reader reads it. A reader that opens `path` (LineReader::open) finds the
// witness of that path and shows it each piece it reads, in order.
//
// One witness at a time: made before the read, it lasts until it is
// destroyed; a file opened by another path is not seen.
#ifndef FRAME_FILES_READ_WITNESS_H_
#define FRAME_FILES_READ_WITNESS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace frame {

// 64 bits of state taken 8 bytes at a time, each word multiplied in and
// folded, as the mixers of hash tables do: not a cryptographic digest,
// which no save made by chance needs. The same bytes give the same value
// however they are cut into pieces.
class ByteDigest {
 public:
  void add(const char* bytes, std::size_t n);
  std::uint64_t value() const;
  std::uint64_t length() const { return length_; }

 private:
  void mix(std::uint64_t word);
  std::uint64_t state_ = 0x243f6a8885a308d3ULL;
  std::uint64_t length_ = 0;
  char tail_[8] = {};  // the bytes of a word not whole yet
  std::size_t tailLength_ = 0;
};

class ReadWitness {
 public:
  explicit ReadWitness(std::string path);
  ~ReadWitness();
  ReadWitness(const ReadWitness&) = delete;
  ReadWitness& operator=(const ReadWitness&) = delete;

  // The witness of `path`, if one stands; nullptr otherwise.
  static ReadWitness* of(const std::string& path);

  void saw(const char* bytes, std::size_t n) { digest_.add(bytes, n); }
  const ByteDigest& digest() const { return digest_; }

 private:
  std::string path_;
  ByteDigest digest_;
};

// The digest of the first `length` bytes of `path` (fewer where it is
// shorter). Throws Failure when it cannot be read.
ByteDigest digestOf(const std::string& path, std::uint64_t length);

}  // namespace frame

#endif  // FRAME_FILES_READ_WITNESS_H_
