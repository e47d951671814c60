#include "frame/console/diagnostic_text.h"

#include <algorithm>

namespace frame {

namespace {

// Columns of `text`: a UTF-8 letter is one.
std::size_t columnsOf(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Where a line may end: the text of the line runs to `end`, the next line
// starts at `next` (the spaces between are dropped).
struct Break {
  std::size_t end = std::string_view::npos;
  std::size_t next = 0;
  bool found() const { return end != std::string_view::npos; }
};

// The break points of `text` as a wrap takes them: at a space that has a
// word before it on the line (the spaces are dropped), and inside the path
// at `path` only after a separator, and only when the path is too long for
// a line of `room` columns of its own: a space there is part of a folder's
// name ("New folder"), and a name broken there reads as two.
class BreakPoints {
 public:
  BreakPoints(std::string_view text, TextSpan path, std::size_t room)
      : text_(text), path_(path), split_(columnsOf(text.substr(path.at, path.size)) > room) {}

  bool inPath(std::size_t i) const { return i >= path_.at && i - path_.at < path_.size; }
  // The break at byte `i`, if any; `word`: a word stands before it on the line.
  Break at(std::size_t i, bool word) const {
    if (inPath(i)) {
      if (split_ && isSeparator(text_[i]) && i + 1 < text_.size() && inPath(i + 1)) {
        return {i + 1, i + 1};
      }
      return {};
    }
    if (text_[i] != ' ' || !word) return {};
    std::size_t next = text_.find_first_not_of(' ', i);
    return {i, next == std::string_view::npos ? text_.size() : next};
  }
  // The first break at or after `i`: a word longer than the room ends there.
  Break from(std::size_t i) const {
    for (; i < text_.size(); ++i) {
      Break b = at(i, true);
      if (b.found()) return b;
    }
    return {text_.size(), text_.size()};
  }

 private:
  std::string_view text_;
  TextSpan path_;
  bool split_;  // the path may be broken
};

// `text` in lines of at most `width` columns, broken at spaces (and a path
// in it at its separators only), the lines after the first indented by
// `indent` spaces. A word longer than the room stands whole on a line of
// its own. A last line of one word is not left alone when the line above
// can give it a word and both still fit.
void wrapInto(std::string& out, std::string_view text, std::size_t width, std::size_t indent,
              TextSpan path = {}) {
  std::size_t lead = 0;  // of the line being made, not counting `text`
  std::size_t from = 0;  // where the line being made starts in `text`
  const std::size_t nextRoom = width > indent + 1 ? width - indent : 1;
  const BreakPoints breaks(text, path, nextRoom);
  for (;;) {
    std::size_t room = width > lead + 1 ? width - lead : 1;
    // The first byte that does not fit, and the last two breaks before it
    // with a word in front of them on this line.
    std::size_t i = from, columns = 0;
    Break last, before;
    bool word = false;
    for (; i < text.size(); ++i) {
      bool letter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      if (letter && columns == room) break;
      Break b = breaks.at(i, word);
      if (b.found() && b.end > from) {
        before = last;
        last = b;
      }
      if (text[i] != ' ') word = true;
      if (letter) ++columns;
    }
    Break cut{text.size(), text.size()};
    if (i < text.size()) {
      Break here = breaks.at(i, word);
      if (here.found() && here.end > from && text[i] == ' ') {
        before = last;
        cut = here;
      } else if (last.found()) {
        cut = last;
      } else {
        cut = breaks.from(i);  // a word longer than the room
        before = {};
      }
      // The rest, one word that fits: take a word along from this line.
      bool lone = cut.next < text.size() && breaks.from(cut.next).end == text.size();
      if (lone && before.found() && columnsOf(text.substr(before.next)) <= nextRoom) {
        cut = before;
      }
    }
    out.append(lead, ' ');
    out.append(text.substr(from, cut.end - from));
    out += '\n';
    if (cut.next >= text.size()) return;
    from = cut.next;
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
    // The path in the message, where the message is shown as it is.
    std::string message = printable(d.message);
    TextSpan path = message.size() == d.message.size() ? shown.path : TextSpan{};
    if (!ownWindow) {
      std::string line = formatDiagnostic(program, d, shown.severity);
      path.at += line.size() - message.size();
      wrapInto(text, line, width, 4, path);
      continue;
    }
    // A message under its file's heading stands 2 columns in, and goes on
    // 4 columns further in, as one at the margin does.
    std::string line;
    std::size_t indent = 4;
    if (!d.file.empty()) {
      if (heading != d.file) {
        std::string name = printable(d.file);
        wrapInto(text, name + ":", width, 4, {0, name.size()});
        heading = d.file;
      }
      line = "  ";
      indent += 2;
      if (d.line > 0) line += "line " + std::to_string(d.line) + ": ";
    } else {
      heading.clear();
    }
    line += severityText(shown.severity);
    path.at += line.size();
    line += message;
    wrapInto(text, line, width, indent, path);
  }
  return text;
}

std::string wrappedText(std::string_view text, std::size_t width, TextSpan path) {
  if (width == 0) return std::string(text);
  std::string out;
  std::size_t at = 0;  // of `text` in the whole
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    TextSpan inLine;  // the part of the path in this line
    if (path.size > 0 && path.at < at + line.size() && path.at + path.size > at) {
      std::size_t first = std::max(path.at, at);
      inLine = {first - at, std::min(path.at + path.size, at + line.size()) - first};
    }
    wrapInto(out, line, width, 0, inLine);
    if (end == std::string_view::npos) {
      out.pop_back();  // a prompt: the name is typed behind it
      break;
    }
    text.remove_prefix(end + 1);
    at += end + 1;
  }
  return out;
}

}  // namespace frame
