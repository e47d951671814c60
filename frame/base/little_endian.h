// Little-endian integers, the only kind of field in SCR and CAM files.
//
// Every field of both formats is a 32-bit integer stored least significant
// byte first, negative values in two's complement. The bytes are produced
// with shifts, so the result is the same on any host, whatever its own byte
// order.
#ifndef FRAME_BASE_LITTLE_ENDIAN_H_
#define FRAME_BASE_LITTLE_ENDIAN_H_

#include <cstdint>
#include <string>

namespace frame {

// Stores the four bytes of `value` at `p`, least significant first. `p`
// must point at 4 writable bytes.
inline void storeFixed32(char* p, std::uint32_t value) {
  p[0] = static_cast<char>(value & 0xFFu);
  p[1] = static_cast<char>((value >> 8) & 0xFFu);
  p[2] = static_cast<char>((value >> 16) & 0xFFu);
  p[3] = static_cast<char>((value >> 24) & 0xFFu);
}

// Appends the four bytes of `value` to `out`, least significant first.
void putFixed32(std::string& out, std::uint32_t value);

// Signed overload: the two's complement bit pattern of `value`.
inline void putFixed32(std::string& out, std::int32_t value) {
  putFixed32(out, static_cast<std::uint32_t>(value));
}

// Reads four bytes written by putFixed32. `p` must point at 4 readable bytes.
std::uint32_t getFixed32(const char* p);

}  // namespace frame

#endif  // FRAME_BASE_LITTLE_ENDIAN_H_
