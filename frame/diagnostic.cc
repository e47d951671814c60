/*
 * Builds the line left to right; an empty file, or a line of 0 or less, is left out with its
 * colon: "p:3: text" without a file.
 */
#include "frame/diagnostic.h"

namespace frame {

std::string formatDiagnostic(std::string_view program, const Diagnostic& d, bool warning) {
  std::string s(program);
  s += ':';
  if (!d.file.empty()) {
    s += d.file;
    s += ':';
  }
  if (d.line > 0) {
    s += std::to_string(d.line);
    s += ':';
  }
  s += ' ';
  if (warning) s += "warning: ";
  s += d.message;
  return s;
}

}  // namespace frame
