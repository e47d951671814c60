// Info file texts for tests, in DOS text (CR LF), with every value at its
// column.
#ifndef TESTS_INFO_TEXT_H_
#define TESTS_INFO_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/little_endian.h"

// The bytes of the 32-bit little-endian fields `fields`.
inline std::string le32(const std::vector<long long>& fields) {
  std::string bytes;
  for (long long f : fields) frame::putFixed32(bytes, static_cast<std::uint32_t>(f));
  return bytes;
}

// A line with `label` padded so that `value` starts at `column`.
inline std::string at(const std::string& label, std::size_t column, const std::string& value) {
  std::string line = label;
  line.resize(column, ' ');
  return line + value + "\r\n";
}

// SCR info: a comment line, the header line with the view count, the count
// lines and the skipped line behind them.
inline std::string scrHeader(const std::string& views, const std::vector<std::string>& counts) {
  std::string text = "; camera views\r\n" + at("NUMBER OF CAMERA VIEWS", 24, views);
  for (const std::string& c : counts) text += at("entries", 24, c);
  return text + "-----\r\n";
}

// One SCR view entry: two skipped lines, four fields, one skipped line.
inline std::string scrEntry(long long a, long long b, long long c, long long d) {
  std::string text = "entry\r\n\r\n";
  for (long long v : {a, b, c, d}) text += at("  field", 33, std::to_string(v));
  return text + "-----\r\n";
}

// The smallest SCR info file: one view, one entry with the fields 1 to 4,
// and the 24 bytes of its SCR file.
inline const std::string kOneEntry = scrHeader("1", {"1"}) + scrEntry(1, 2, 3, 4);
inline const std::string kOneEntryScr = le32({1, 1, 1, 2, 3, 4});

// `count` entries with the fields i, 0, 0, -i for i from `first` on.
inline std::string scrEntries(int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += scrEntry(i, 0, 0, -i);
  return text;
}

// The fields of `parts`, one behind the other.
inline std::vector<long long> join(std::initializer_list<std::vector<long long>> parts) {
  std::vector<long long> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// CAM info: the count line.
inline std::string camCount(const std::string& count) { return at("NUMBER OF CAMERAS", 19, count); }

// One CAM camera block: the camera line, a skipped line, nine fields.
inline std::string camBlock(const std::string& number, const std::vector<long long>& fields) {
  std::string text = at("Camera", 7, number) + "--------\r\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += at("  field " + std::to_string(i + 1), 40, std::to_string(fields[i]));
  }
  return text;
}

// A block for camera `n` with the fields n*10+1 to n*10+9.
inline std::string camBlock(int n) {
  std::vector<long long> fields;
  for (int f = 1; f <= 9; ++f) fields.push_back(n * 10 + f);
  return camBlock(std::to_string(n), fields);
}

// The 36 bytes' fields of camBlock(n).
inline std::vector<long long> camFields(int n) {
  std::vector<long long> fields;
  for (int f = 1; f <= 9; ++f) fields.push_back(n == 0 ? 0 : n * 10 + f);
  return fields;
}

#endif  // TESTS_INFO_TEXT_H_
