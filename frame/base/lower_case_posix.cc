/*
 * Lower-cases UTF-8 names by a table of code point ranges. lowerCase() copies ASCII through a
 * short path, and decodes each other valid sequence, maps it with lowerCodePoint() and encodes it
 * again with appendUtf8(). The mapped letter may need another number of bytes, so the output is
 * built anew.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "frame/base/ascii.h"
#include "frame/base/lower_case.h"
#include "frame/base/lower_case_table.h"
#include "frame/base/utf8.h"

namespace frame {
namespace {

std::uint32_t lowerCodePoint(std::uint32_t cp) {
  // The last range that starts at or before `cp`.
  const LowerCaseRange* end = std::end(kLowerCaseRanges);
  // The search needs the table sorted by `first`.
  const LowerCaseRange* r = std::upper_bound(
      std::begin(kLowerCaseRanges), end, cp,
      [](std::uint32_t c, const LowerCaseRange& range) { return c < range.first; });
  if (r == std::begin(kLowerCaseRanges)) return cp;
  --r;
  // Only every `step`-th code point of a range is mapped: with `first` 0x100 and `step` 2, 0x102
  // is changed and 0x103 stays.
  if (cp > r->last || (cp - r->first) % r->step != 0) return cp;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(cp) + r->delta);
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string lowerCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {  // most names: ASCII alone
      out += lowerAscii(utf8[i]);
      ++i;
      continue;
    }
    std::size_t n = utf8SequenceLength(lead);
    // Only one byte is passed over, so a letter that starts right after a broken one is still
    // found.
    if (n == 0 || i + n > utf8.size() || !isValidUtf8(utf8.substr(i, n))) {
      out += utf8[i];  // no letter: the byte as it is
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: for "Ł" (C5 81), 0xC5 & 0x1F is 5, and the loop
    // makes it 0x141.
    std::uint32_t cp = lead & (0xFFu >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    appendUtf8(out, lowerCodePoint(cp));
    i += n;
  }
  return out;
}

}  // namespace frame
