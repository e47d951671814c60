// Info file texts for tests, in DOS text (CR LF), with every value at its
// column.
#ifndef TESTS_INFO_TEXT_H_
#define TESTS_INFO_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/base/little_endian.h"

// The bytes of the 32-bit little-endian fields `fields`.
inline std::string le32(const std::vector<long long>& fields) {
  std::string bytes;
  for (long long f : fields) frame::putFixed32(bytes, static_cast<std::uint32_t>(f));
  return bytes;
}

// A line with `label` padded so that `value` starts at `column`, without
// its line end.
inline std::string atColumn(const std::string& label, std::size_t column,
                            const std::string& value) {
  std::string line = label;
  line.resize(column, ' ');
  return line + value;
}

// The same line, with its line end.
inline std::string at(const std::string& label, std::size_t column, const std::string& value) {
  return atColumn(label, column, value) + "\r\n";
}

// Lines of a text, numbered from 1 as a diagnostic numbers them, each with
// its line end: so that a test that cuts a text short, or changes one line
// of it, says which line it means.

// Lines `first` to `last` of `text`; to its end when `last` is past it.
inline std::string lines(const std::string& text, std::size_t first, std::size_t last) {
  std::size_t begin = 0;
  for (std::size_t n = 1; n < first && begin < text.size(); ++n) {
    begin = std::min(text.find('\n', begin), text.size() - 1) + 1;
  }
  std::size_t end = begin;
  for (std::size_t n = first; n <= last && end < text.size(); ++n) {
    end = std::min(text.find('\n', end), text.size() - 1) + 1;
  }
  return text.substr(begin, end - begin);
}

// `text` up to line `last`, with it.
inline std::string linesTo(const std::string& text, std::size_t last) {
  return lines(text, 1, last);
}

// `text` from line `first` on.
inline std::string linesFrom(const std::string& text, std::size_t first) {
  return lines(text, first, text.size());
}

// `text` without lines `first` to `last`.
inline std::string withoutLines(const std::string& text, std::size_t first, std::size_t last) {
  return linesTo(text, first - 1) + linesFrom(text, last + 1);
}

inline std::string withoutLine(const std::string& text, std::size_t n) {
  return withoutLines(text, n, n);
}

// `text` with line `n` replaced by `line` (which carries its own line end,
// or none).
inline std::string withLine(const std::string& text, std::size_t n, const std::string& line) {
  return linesTo(text, n - 1) + line + linesFrom(text, n + 1);
}

// SCR info: a comment line, the header line with the view count, the count
// lines and the skipped line behind them.
constexpr std::size_t kViewCountLine = 2;
constexpr std::size_t countLine(std::size_t view) { return kViewCountLine + view; }

inline std::string scrHeader(const std::string& views, const std::vector<std::string>& counts) {
  std::string text = "; camera views\r\n" + at("NUMBER OF CAMERA VIEWS", 24, views);
  for (const std::string& c : counts) text += at("entries", 24, c);
  return text + "-----\r\n";
}

// One SCR view entry: two skipped lines (its title and a blank line), four
// fields, one skipped line (its closing line).
constexpr std::size_t kEntryTitleLine = 1;
constexpr std::size_t kEntryBlankLine = 2;
constexpr std::size_t entryFieldLine(std::size_t field) { return kEntryBlankLine + field; }
constexpr std::size_t kEntryClosingLine = 7;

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

// One CAM camera block: the camera line, a skipped line (a separator), nine
// fields.
constexpr std::size_t kCameraLine = 1;
constexpr std::size_t kCameraSeparatorLine = 2;
constexpr std::size_t cameraFieldLine(std::size_t field) { return kCameraSeparatorLine + field; }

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

// What a CAM file holds behind its count and the records of `cameras`
// cameras: its tail.
inline std::string camTail(const std::string& cam, std::size_t cameras) {
  return cam.substr(4 + 36 * cameras);
}

// The 36 bytes' fields of camBlock(n).
inline std::vector<long long> camFields(int n) {
  std::vector<long long> fields;
  for (int f = 1; f <= 9; ++f) fields.push_back(n == 0 ? 0 : n * 10 + f);
  return fields;
}

#endif  // TESTS_INFO_TEXT_H_
