/*
 * Appends and reads 32-bit integers byte by byte, so `p` needs no alignment.
 */
#include "frame/base/little_endian.h"

namespace frame {

void putFixed32(std::string& out, std::uint32_t value) {
  char bytes[4];
  storeFixed32(bytes, value);
  out.append(bytes, sizeof bytes);
}

std::uint32_t getFixed32(const char* p) {
  // As plain char, a byte from 0x80 up could be sign-extended and spoil the higher bits.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

}  // namespace frame
