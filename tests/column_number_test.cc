// The number at a column of a line: the value, whether digits stood there,
// and whether it fit in 32 bits.
#include "frame/text/column_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace frame {
namespace {

// Both flags are needed because value alone is ambiguous: 0 comes back for a real 0, for no
// digits, and for 4294967296, which wraps to 0.
struct ColumnCase {
  std::string line;
  std::size_t column;
  std::int32_t value;
  bool hasDigits;
  bool outOfRange;
};

class ColumnTest : public testing::TestWithParam<ColumnCase> {};

// The line goes into the value and flag failures because the rows have no names of their own.
TEST_P(ColumnTest, ReadsTheNumberAtTheColumn) {
  const ColumnCase& c = GetParam();
  ColumnReading r = readColumn(c.line, c.column);
  EXPECT_EQ(r.value, c.value) << c.line;
  EXPECT_EQ(r.hasDigits, c.hasDigits) << c.line;
  EXPECT_EQ(r.outOfRange, c.outOfRange) << c.line;
  // columnValue returns the bare number, so it must agree with readColumn even when the number is
  // out of range or absent.
  EXPECT_EQ(columnValue(c.line, c.column), c.value);
}

// The accepted range runs from -2^31 to 2^32 - 1, so 4294967295 reads as -1 without being out of
// range, while -2147483649 is. Beyond it the value still wraps modulo 2^32: -3000000000 +
// 4294967296 gives 1294967296. Columns count from 0, blanks before the number are skipped, and a
// sign counts only directly before a digit.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnTest,
    testing::Values(ColumnCase{"field 1: ?  +305 word\n", 10, 305, true, false},
                    ColumnCase{"field 1: ?  -305 word\n", 10, -305, true, false},
                    ColumnCase{"0123456789  \n", 10, 0, false, false},  // spaces and newline only
                    ColumnCase{"\t\v\f\r 12\n", 0, 12, true, false},
                    ColumnCase{"99 7\n", 3, 7, true,
                               false},  // what stands before the column is not read
                    ColumnCase{"xx42abc\n", 2, 42, true, false},
                    ColumnCase{"007\n", 0, 7, true, false}, ColumnCase{"+-5\n", 0, 0, false, false},
                    ColumnCase{"- 5\n", 0, 0, false, false}, ColumnCase{"-\n", 0, 0, false, false},
                    ColumnCase{"4294967296\n", 0, 0, true, true},           // 2^32
                    ColumnCase{"2147483648\n", 0, INT32_MIN, true, false},  // 2^31
                    ColumnCase{"4294967295\n", 0, -1, true, false},         // 2^32 - 1
                    ColumnCase{"-2147483648\n", 0, INT32_MIN, true, false},
                    ColumnCase{"-4294967295\n", 0, 1, true, true},
                    ColumnCase{"-2147483649\n", 0, INT32_MAX, true, true},
                    ColumnCase{"-3000000000\n", 0, 1294967296, true, true},
                    ColumnCase{"-99999999999999999999\n", 0, -1661992959, true, true},
                    ColumnCase{"99999999999\n", 0, 1215752191, true, true},  // mod 2^32
                    ColumnCase{"short\n", 24, 0, false, false},  // ends before the column
                    ColumnCase{"", 0, 0, false, false}));

}  // namespace
}  // namespace frame
