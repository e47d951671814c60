/*
 * Reads a decimal number at a column in one pass that wraps in 32 bits, then measures again only
 * those with enough digits to have wrapped.
 */
#include "frame/text/column_number.h"

#include <algorithm>

namespace frame {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Nine digits always fit in 32 bits; from ten on, a number may not.
constexpr std::size_t kDigitsThatFit = 9;

}  // namespace

ColumnReading readColumn(std::string_view line, std::size_t column) {
  ColumnReading r;
  const char* p = line.data();
  const std::size_t n = line.size();
  std::size_t i = column;
  while (i < n && isSpace(p[i])) ++i;
  // Without digits both stay here, even after a lone sign; for a column past the line's end that
  // is `column` itself.
  r.start = r.end = i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  const std::size_t first = i;
  std::uint32_t value = 0;
  for (; i < n && isDigit(p[i]); ++i) value = value * 10 + static_cast<std::uint32_t>(p[i] - '0');
  if (i > first) {
    r.hasDigits = true;
    r.end = i;
  }
  // Leading zeros count as digits, so "0000000007" is measured too, and found in range.
  if (i - first > kDigitsThatFit) {
    std::uint64_t magnitude = 0;  // saturates far above 2^32
    for (std::size_t k = first; k < i; ++k) {
      // The cap keeps the next step, about 10 * 2^40, well inside 64 bits.
      magnitude = std::min<std::uint64_t>(magnitude * 10 + static_cast<std::uint64_t>(p[k] - '0'),
                                          std::uint64_t{1} << 40);
    }
    r.outOfRange = magnitude > (negative ? 0x80000000u : 0xFFFFFFFFu);
  }
  if (negative) value = 0u - value;
  r.value = static_cast<std::int32_t>(value);
  return r;
}

}  // namespace frame
