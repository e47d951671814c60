// Valid info files in many styles, generated from a seed, with the numbers
// they hold: every value at its column (or right of it), blocks whole, counts
// that match. Labels and comments vary, and hold numbers too, at the value
// column of lines that are skipped; long lines stand where they move no line
// that is read.
#ifndef TESTS_VALID_FILES_H_
#define TESTS_VALID_FILES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "tests/info_text.h"
#include "tests/same_bytes.h"

struct ValidFile {
  std::string text;
  std::vector<long long> fields;  // of the binary part it builds: counts, then records
};

class ValidFiles {
 public:
  explicit ValidFiles(unsigned seed) : rng_(seed) {}

  // An SCR info file: one or two views, entries in blocks of seven lines.
  ValidFile scr() {
    ValidFile f;
    std::size_t comments = below(4);
    for (std::size_t i = 0; i < comments; ++i) f.text += comment(33) + "\r\n";
    long long views = upTo(2);
    bool two = views == 2;
    long long n1 = upTo(5), n2 = two ? upTo(5) : 0;
    f.fields = {views, n1};
    if (two) f.fields.push_back(n2);
    f.text += valueLine(pick({"NUMBER OF CAMERA VIEWS", "NUMBER OF CAMERA VIEWS:"}), 24, views);
    f.text += valueLine(pick({"Entries in view 1", "view 1 entries", "N1"}), 24, n1);
    if (two) f.text += valueLine(pick({"Entries in view 2", "view 2 entries", "N2"}), 24, n2);
    f.text += skippedLine(33) + "\r\n";
    const std::vector<std::string> labels = fieldLabels();
    for (int view = 1; view <= (two ? 2 : 1); ++view) {
      for (long long e = 1; e <= (view == 1 ? n1 : n2); ++e) {
        f.text += pick({"View " + std::to_string(view) + ", entry " + std::to_string(e),
                        "Entry " + std::to_string(e), skippedLine(33)}) +
                  "\r\n";
        f.text += skippedLine(33) + "\r\n";
        for (int k = 0; k < 4; ++k) {
          long long v = value();
          f.fields.push_back(v);
          f.text += valueLine(labels[static_cast<std::size_t>(k)], 33, v);
        }
        f.text += skippedLine(33) + "\r\n";
      }
    }
    // Behind the last entry nothing is read, but a number at the field
    // column there would be an entry left out of the count.
    std::size_t behind = below(3);
    for (std::size_t i = 0; i < behind; ++i) {
      f.text += pick({"", "; end", longComment(), comment(33)}) + "\r\n";
    }
    return f;
  }

  // A CAM info file: a count and that many camera blocks, in any order.
  ValidFile cam() {
    ValidFile f;
    long long count = upTo(6);
    std::vector<long long> order;
    for (long long n = 1; n <= count; ++n) order.push_back(n);
    std::shuffle(order.begin(), order.end(), rng_);
    std::size_t countAt = below(order.size() + 1);  // the blocks in front of the count line
    std::vector<std::vector<long long>> records(static_cast<std::size_t>(count));
    std::size_t comments = below(4);
    for (std::size_t i = 0; i < comments; ++i) f.text += comment(40) + "\r\n";
    const std::vector<std::string> labels = fieldLabels();
    for (std::size_t b = 0; b <= order.size(); ++b) {
      if (b == countAt) {
        f.text += valueLine(pick({"NUMBER OF CAMERAS", "NUMBER OF CAMERAS:"}), 19, count);
      }
      if (b == order.size()) break;
      long long n = order[b];
      f.text += pick({"", "", comment(40), skippedLine(40)}) + "\r\n";
      f.text += valueLine(pick({"Camera", "Camera "}), 7, n, pick({"", "  (pit lane)"}));
      f.text += pick({"  (fields of camera " + std::to_string(n) + ")", skippedLine(40)}) + "\r\n";
      for (std::size_t k = 0; k < 9; ++k) {
        long long v = value();
        records[static_cast<std::size_t>(n - 1)].push_back(v);
        f.text += valueLine(labels[k % labels.size()] + (k >= 4 ? "b" : ""), 40, v);
      }
    }
    f.fields = {count};
    for (const auto& r : records) f.fields.insert(f.fields.end(), r.begin(), r.end());
    if (below(2)) f.text += longComment() + "\r\n";
    return f;
  }

 private:
  std::size_t below(std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  long long upTo(std::size_t n) { return static_cast<long long>(below(n + 1)); }
  std::string pick(const std::vector<std::string>& choices) {
    return choices[below(choices.size())];
  }

  // A line with `label` and `number` starting at `column`, or a few columns
  // right of it, with what may stand between them and behind.
  std::string valueLine(const std::string& label, std::size_t column, long long number,
                        const std::string& behind = "") {
    std::string line = label;
    std::string sign = number >= 0 && below(5) == 0 ? "+" : "";
    std::string gap = pick({"", "", " ", "  ", "\t"});
    line.resize(column, ' ');
    return line + gap + sign + std::to_string(number) + behind + pick({"", " ", "  ; note"}) +
           "\r\n";
  }

  long long value() {
    switch (below(4)) {
      case 0:
        return static_cast<long long>(below(10));
      case 1:
        return -static_cast<long long>(below(5000));
      case 2:
        return static_cast<long long>(below(100000));
      default: {
        const long long edges[] = {-2147483648LL, 2147483647LL, 4294967295LL};
        return edges[below(3)];
      }
    }
  }

  // Four labels for the value lines of every block: a style per file.
  std::vector<std::string> fieldLabels() {
    switch (below(3)) {
      case 0:
        return {"  field 1", "  field 2", "  field 3", "  field 4"};
      case 1:
        return {"  height  :", "  angle   :", "  zoom    :", "  range   :"};
      default:
        return {"x =", "y =", "z =", "w ="};
    }
  }

  // A line a block skips: empty, a separator, a comment, or a label that
  // holds a number at `column`, one like a field's but for its digits too.
  std::string skippedLine(std::size_t column) {
    switch (below(7)) {
      case 5:
      case 6: {
        std::string label = pick({"  field 0", "  field 10", "  field 5 (spare)", "Entry 9"});
        label.resize(column, ' ');
        return label + std::to_string(below(100));
      }
      case 0:
        return "";
      case 1:
        return "----------------------------------------";
      case 2:
        return "; about this camera";
      case 3: {
        std::string label = "; pit camera, height in metres:";
        label.resize(column, ' ');
        return label + std::to_string(below(100));
      }
      default:
        return "  (" + std::to_string(below(60)) + " frames)";
    }
  }

  // A comment that names no keyword, maybe with a number at `column`, maybe
  // too long for one piece.
  std::string comment(std::size_t column) {
    switch (below(4)) {
      case 0:
        return "; the camera views of this track";
      case 1:
        return longComment();
      case 2: {
        std::string label = "; tower camera, height:";
        label.resize(column, ' ');
        return label + std::to_string(below(100));
      }
      default:
        return "";
    }
  }

  std::string longComment() { return "; " + std::string(80 + below(100), '='); }

  std::mt19937 rng_;
};

// For `count` files from `make`: `build` (text, warnings -> the bytes
// built) gives no warning, and the bytes of the numbers written.
template <class Make, class Build>
void expectReadAsWritten(int count, Make make, Build build) {
  for (int i = 0; i < count; ++i) {
    ValidFile f = make();
    frame::Warnings warnings;
    std::string bytes;
    ASSERT_NO_THROW(bytes = build(f.text, warnings)) << f.text;
    ASSERT_TRUE(warnings.empty()) << warnings.list()[0].line << ": " << warnings.list()[0].message
                                  << "\n"
                                  << f.text;
    ASSERT_BYTES_EQ(bytes, le32(f.fields)) << f.text;
  }
}

#endif  // TESTS_VALID_FILES_H_
