#include "frame/binary/binary_reader.h"

#include <algorithm>

namespace frame {

BinaryReader BinaryReader::open(const std::string& path, std::size_t frontBytes) {
  std::uint64_t size = 0;
  File file = File::openForReading(path, &size);
  BinaryReader binary(std::move(file), size);
  binary.bytes_.resize(frontBytes);
  binary.bytes_.resize(binary.file_.readFully(binary.bytes_.data(), frontBytes));
  if (binary.bytes_.size() != std::min<std::uint64_t>(frontBytes, size)) changedWhileRead(path);
  return binary;
}

void BinaryReader::readTo(std::uint64_t length) {
  std::size_t have = bytes_.size();
  if (length <= have) return;
  // From where the bytes read end, whatever a copy did to the position.
  file_.seek(have);
  bytes_.resize(static_cast<std::size_t>(length));
  try {
    file_.readExactly(bytes_.data() + have, bytes_.size() - have);
  } catch (...) {
    bytes_.resize(have);  // nothing that was not read stays
    throw;
  }
}

void BinaryReader::checkEnd() {
  // The last byte and what stands behind it: one byte read means the file
  // ends where it did.
  std::uint64_t last = size_ > 0 ? size_ - 1 : 0;
  std::size_t expected = size_ > 0 ? 1 : 0;
  char probe[2];
  if (file_.readFullyAt(last, probe, sizeof probe) != expected) changedWhileRead(path());
}

bool looksLikeText(std::string_view bytes) {
  std::size_t ascii = 0;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\x1A') {
      return false;
    }
    if (byte < 0x7F) ++ascii;
  }
  return ascii > 0 && ascii * 2 >= bytes.size();
}

}  // namespace frame
