#include "frame/console/diagnostic_text.h"

namespace frame {

namespace {

// `text` in lines of at most `width` columns, broken at spaces, the lines
// after the first indented by `indent` spaces; a word longer than the room
// stands whole on a line of its own.
void wrapInto(std::string& out, std::string_view text, std::size_t width, std::size_t indent) {
  std::size_t lead = 0;  // of the line being made, not counting `text`
  for (;;) {
    std::size_t room = width > lead + 1 ? width - lead : 1;
    // The first byte that does not fit, and the last space before it with a
    // word in front of it on this line.
    std::size_t i = 0, columns = 0, space = std::string_view::npos;
    bool word = false;
    for (; i < text.size(); ++i) {
      bool letter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      if (letter && columns == room) break;
      if (text[i] == ' ') {
        if (word) space = i;
      } else {
        word = true;
      }
      if (letter) ++columns;
    }
    std::size_t end = text.size();
    if (i < text.size()) {
      if (text[i] == ' ' && word) {
        end = i;
      } else if (space != std::string_view::npos) {
        end = space;
      } else {
        end = text.find(' ', i);  // a word longer than the room
        if (end == std::string_view::npos) end = text.size();
      }
    }
    out.append(lead, ' ');
    out.append(text.substr(0, end));
    out += '\n';
    std::size_t next = text.find_first_not_of(' ', end);
    if (next == std::string_view::npos) return;
    text.remove_prefix(next);
    lead = indent;
  }
}

const char* severityText(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error: ";
    case Severity::kWarning:
      return "warning: ";
    case Severity::kNote:
      break;
  }
  return "note: ";
}

}  // namespace

std::string diagnosticText(std::string_view program, const std::vector<Shown>& list,
                           std::size_t width, bool ownWindow, std::string& heading) {
  std::string text;
  for (const Shown& shown : list) {
    const Diagnostic& d = shown.diagnostic;
    if (width == 0) {
      text += formatDiagnostic(program, d, shown.severity);
      text += '\n';
      continue;
    }
    if (!ownWindow) {
      wrapInto(text, formatDiagnostic(program, d, shown.severity), width, 4);
      continue;
    }
    // A message under its file's heading stands 2 columns in, and goes on
    // 4 columns further in, as one at the margin does.
    std::string line;
    std::size_t indent = 4;
    if (!d.file.empty()) {
      if (heading != d.file) {
        wrapInto(text, printable(d.file) + ":", width, 4);
        heading = d.file;
      }
      line = "  ";
      indent += 2;
      if (d.line > 0) line += "line " + std::to_string(d.line) + ": ";
    } else {
      heading.clear();
    }
    line += severityText(shown.severity);
    line += printable(d.message);
    wrapInto(text, line, width, indent);
  }
  return text;
}

std::string wrappedText(std::string_view text, std::size_t width) {
  if (width == 0) return std::string(text);
  std::string out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    wrapInto(out, text.substr(0, end), width, 0);
    if (end == std::string_view::npos) {
      out.pop_back();  // a prompt: the name is typed behind it
      break;
    }
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace frame
