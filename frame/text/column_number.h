// The number that stands at a column of an info file's line, as both info
// formats hold their values.
//
// Columns are 0-based byte positions from the start of the line piece that
// LineReader hands out: column 33 is the 34th character, and a tab is one
// character here, however wide an editor shows it.
//
// The number at `column`:
// 1. white space (bytes 0x09 to 0x0D and the space) is skipped;
// 2. an optional '+' or '-' is taken;
// 3. decimal digits are taken up to the first other character, and anything
//    behind that is ignored;
// 4. the value is accumulated in 32 bits (value * 10 + digit), wrapping modulo
//    2^32, and a '-' negates it in two's complement.
// No digit at all, or a line that ends before `column`, gives 0. What stands
// before the column is never read.
//
// A number from -2147483648 to 4294967295 fits (2147483648 and above are the
// same 32 bits as their negative counterparts); any other is out of range.
#ifndef FRAME_TEXT_COLUMN_NUMBER_H_
#define FRAME_TEXT_COLUMN_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace frame {

struct ColumnReading {
  std::int32_t value = 0;
  bool hasDigits = false;   // false: no number stood there (value 0)
  bool outOfRange = false;  // the number does not fit in 32 bits and wrapped
  std::size_t start = 0;    // the number's sign or first digit
  std::size_t end = 0;      // behind its last digit
};

// The number that starts at `column` of `line`, and where it stands.
ColumnReading readColumn(std::string_view line, std::size_t column);

// Its value alone.
inline std::int32_t columnValue(std::string_view line, std::size_t column) {
  return readColumn(line, column).value;
}

}  // namespace frame

#endif  // FRAME_TEXT_COLUMN_NUMBER_H_
