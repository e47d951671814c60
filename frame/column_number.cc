/*
 * Reads a signed decimal number from a given column of a line, reporting where it stands, whether
 * it has digits and whether it fits 32 bits.
 */
#include "frame/column_number.h"

#include <algorithm>

namespace frame {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

ColumnReading readColumn(std::string_view line, std::size_t column) {
  ColumnReading r;
  std::size_t i = column;
  while (i < line.size() && isSpace(line[i])) ++i;
  // Both stay here when no digit follows, even after a sign.
  r.start = r.end = i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::uint32_t value = 0;
  std::uint64_t magnitude = 0;  // saturates far above 2^32
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    auto digit = static_cast<std::uint32_t>(line[i] - '0');
    value = value * 10 + digit;
    magnitude = std::min<std::uint64_t>(magnitude * 10 + digit, std::uint64_t{1} << 40);
    r.hasDigits = true;
    r.end = i + 1;
  }
  // 4294967295 passes and becomes -1; -2147483649 does not. The wrapped `value` alone could not
  // tell.
  r.outOfRange = magnitude > (negative ? 0x80000000u : 0xFFFFFFFFu);
  if (negative) value = 0u - value;
  r.value = static_cast<std::int32_t>(value);
  return r;
}

}  // namespace frame
