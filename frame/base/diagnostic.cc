/*
 * Builds the texts of messages as plain strings; formatDiagnostic() joins the parts of one and
 * passes both file and message through printable().
 */
#include "frame/base/diagnostic.h"

namespace frame {

std::string printable(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      s += "\\x";
      // The high half first, then the low: 0x1B becomes "\x1B".
      s += kHex[byte >> 4];
      s += kHex[byte & 15];
    } else {
      s += c;
    }
  }
  return s;
}

std::string listText(const std::vector<std::string>& items) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Of three items, the second is preceded by ", " and the last by " and "; of two, the last
    // takes " and " at once.
    if (i > 0) s += i + 1 == items.size() ? " and " : ", ";
    s += items[i];
  }
  return s;
}

std::string lengthText(std::uint64_t size) {
  if (size == 0) return "is empty";
  return "is " + std::to_string(size) + (size == 1 ? " byte long" : " bytes long");
}

std::string formatDiagnostic(std::string_view program, const Diagnostic& d, Severity severity) {
  std::string s(program);
  s += ':';
  if (!d.file.empty()) {
    s += printable(d.file);
    s += ':';
  }
  if (d.line > 0) {
    s += std::to_string(d.line);
    s += ':';
  }
  // With no file and no line, this gives "program: error: message".
  s += ' ';
  if (severity == Severity::kError) s += "error: ";
  if (severity == Severity::kWarning) s += "warning: ";
  if (severity == Severity::kNote) s += "note: ";
  // Messages quote names too ("is a symbolic link to '...'"): no byte of
  // one may move the cursor or end the line.
  s += printable(d.message);
  return s;
}

}  // namespace frame
