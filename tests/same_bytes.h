// EXPECT_BYTES_EQ(actual, expected): EXPECT_EQ for the bytes of a file.
// When they differ it says how long each is and at which byte they first
// part, and shows the bytes around that place in hex, with a mark under the
// first that differs, and as escaped text: a whole binary file printed as a
// string shows neither. EXPECT_FILES_EQ does the same for what folders hold
// (name -> bytes): the names that only one has, and the first file that
// differs.
#ifndef TESTS_SAME_BYTES_H_
#define TESTS_SAME_BYTES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

#define EXPECT_BYTES_EQ(actual, expected) EXPECT_PRED_FORMAT2(sameBytes, actual, expected)
#define ASSERT_BYTES_EQ(actual, expected) ASSERT_PRED_FORMAT2(sameBytes, actual, expected)
#define EXPECT_FILES_EQ(actual, expected) EXPECT_PRED_FORMAT2(sameFiles, actual, expected)

namespace same_bytes {

// Bytes looked at on each side of the first difference.
constexpr std::size_t kAround = 16;

inline std::string hex(const std::string& bytes, std::size_t begin, std::size_t end) {
  std::string text;
  char digits[4];
  for (std::size_t i = begin; i < end && i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(bytes[i]));
    text += digits;
  }
  if (end > bytes.size()) text += "(end)";
  return text;
}

inline std::string escaped(const std::string& bytes, std::size_t begin, std::size_t end) {
  std::string text = "\"";
  char code[5];
  for (std::size_t i = begin; i < end && i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  return text + (end > bytes.size() ? "\" (end)" : "\"");
}

inline std::string count(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Where `a` and `b` differ: their sizes, the first offset, and the bytes
// around it. Empty when they are equal.
inline std::string difference(const std::string& aName, const std::string& bName,
                              const std::string& a, const std::string& b) {
  if (a == b) return "";
  const auto parted = std::mismatch(
      a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin());
  const std::size_t at = static_cast<std::size_t>(parted.first - a.begin());
  const std::size_t begin = at > kAround ? at - kAround : 0;
  const std::size_t end = at + kAround;
  const std::size_t width = std::max(aName.size(), bName.size());
  auto pad = [&](const std::string& name) {
    return "  " + name + std::string(width - name.size(), ' ') + "  ";
  };
  std::string text = aName + " is " + count(a.size()) + ", " + bName + " is " + count(b.size()) +
                     "; they differ first at byte " + std::to_string(at) + ", shown from byte " +
                     std::to_string(begin) + " on:\n";
  text += pad(aName) + hex(a, begin, end) + "\n";
  text += pad(bName) + hex(b, begin, end) + "\n";
  text += std::string(pad("").size() + 3 * (at - begin), ' ') + "^^\n";
  text += pad(aName) + escaped(a, begin, end) + "\n";
  text += pad(bName) + escaped(b, begin, end) + "\n";
  return text;
}

}  // namespace same_bytes

inline testing::AssertionResult sameBytes(const char* actualText, const char* expectedText,
                                          const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "Expected equal bytes:\n"
         << same_bytes::difference(actualText, expectedText, actual, expected);
}

inline testing::AssertionResult sameFiles(const char* actualText, const char* expectedText,
                                          const std::map<std::string, std::string>& actual,
                                          const std::map<std::string, std::string>& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "Expected the same files in " << actualText << " and " << expectedText << ":\n";
  bool shown = false;
  for (const auto& [name, bytes] : actual) {
    auto other = expected.find(name);
    if (other == expected.end()) {
      failure << "  only " << actualText << " has " << name << "\n";
    } else if (bytes != other->second) {
      failure << "  " << name << " differs";
      if (!shown) {
        failure << ": "
                << same_bytes::difference(name + " in " + actualText, name + " in " + expectedText,
                                          bytes, other->second);
      } else {
        failure << "\n";
      }
      shown = true;
    }
  }
  for (const auto& [name, bytes] : expected) {
    if (actual.count(name) == 0) failure << "  only " << expectedText << " has " << name << "\n";
  }
  return failure;
}

#endif  // TESTS_SAME_BYTES_H_
