/*
 * Checks that 32-bit integers are appended lowest byte first, negative ones in two's complement,
 * and read back unchanged.
 */
#include "frame/base/little_endian.h"

#include <gtest/gtest.h>

namespace frame {
namespace {

TEST(LittleEndianTest, PinsTheBytes) {
  std::string out;
  putFixed32(out, std::uint32_t{0x04030201});
  putFixed32(out, std::int32_t{-1});
  putFixed32(out, std::int32_t{10});
  putFixed32(out, std::int32_t{3338});
  putFixed32(out, std::int32_t{INT32_MIN});
  // The length is given because the literal holds zero bytes: without it the expected string would
  // end after 9 of its 20 bytes.
  EXPECT_EQ(out, std::string("\x01\x02\x03\x04"
                             "\xFF\xFF\xFF\xFF"
                             "\x0A\x00\x00\x00"
                             "\x0A\x0D\x00\x00"
                             "\x00\x00\x00\x80",
                             20));
}

TEST(LittleEndianTest, ReadsWhatItWrites) {
  for (std::uint32_t v : {0u, 1u, 0x1Au, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    std::string out;
    putFixed32(out, v);
    // A byte order wrong in both functions alike would still pass here; only the pinned bytes
    // above catch that.
    EXPECT_EQ(getFixed32(out.data()), v);
  }
}

}  // namespace
}  // namespace frame
