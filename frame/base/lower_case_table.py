#!/usr/bin/env python3
"""Writes lower_case_table.h: the simple lower-case mapping of Unicode.

Run it by hand when the table should follow a newer Unicode; the build
reads only the header it made, so nothing is fetched at build time.

Each range (first, last, step, delta) maps every step-th code point from
first to last to itself plus delta. The simple mapping is one code point
for one: Python's str.lower() where it gives one, and U+0130 (capital I
with dot above) to 'i', which its full mapping turns into two.
"""
import sys
import unicodedata


def simple_lower(cp):
    if cp == 0x130:
        return 0x69
    low = chr(cp).lower()
    return ord(low) if len(low) == 1 else cp


def ranges():
    maps = [(cp, simple_lower(cp) - cp) for cp in range(0x110000)
            if not 0xD800 <= cp <= 0xDFFF and simple_lower(cp) != cp]
    out = []
    for cp, delta in maps:
        if out:
            first, last, step, d = out[-1]
            if d == delta and step in (0, cp - last) and cp - last in (1, 2):
                out[-1] = (first, cp, cp - last, d)
                continue
        out.append((cp, cp, 0, delta))
    return [(f, l, s or 1, d) for f, l, s, d in out]


def main():
    rows = ranges()
    w = sys.stdout.write
    w("// The simple lower-case mapping of Unicode %s, made by lower_case_table.py:\n"
      % unicodedata.unidata_version)
    w("// do not edit. Each row maps every `step`-th code point from `first` to\n"
      "// `last` to itself plus `delta`; the rows are in order of `first`.\n")
    w("#ifndef FRAME_BASE_LOWER_CASE_TABLE_H_\n#define FRAME_BASE_LOWER_CASE_TABLE_H_\n\n")
    w("#include <cstdint>\n\nnamespace frame {\n\n")
    w("struct LowerCaseRange {\n  std::uint32_t first, last, step;\n  std::int32_t delta;\n};\n\n")
    w("inline constexpr LowerCaseRange kLowerCaseRanges[] = {\n")
    for f, l, s, d in rows:
        w("    {0x%04X, 0x%04X, %d, %d},\n" % (f, l, s, d))
    w("};\n\n}  // namespace frame\n\n#endif  // FRAME_BASE_LOWER_CASE_TABLE_H_\n")


main()
