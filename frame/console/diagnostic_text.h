// Diagnostics on a terminal are laid out for a person (diagnosticText()):
// wrapped at the window's width, and in a window of the program's own, under
// the name of their file; redirected, each is the one line that scripts and
// editors read.
#ifndef FRAME_CONSOLE_DIAGNOSTIC_TEXT_H_
#define FRAME_CONSOLE_DIAGNOSTIC_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/diagnostic.h"

namespace frame {

// A part of a text: `size` bytes from `at`.
struct TextSpan {
  std::size_t at = 0;
  std::size_t size = 0;
};

// A diagnostic and how it is told.
struct Shown {
  Diagnostic diagnostic;
  Severity severity;
  TextSpan path = {};  // the bytes of a path in its message, broken only at a separator
};

// The text of `list` for stderr, every line ending in "\n".
//
// With `width` 0 (stderr redirected), each diagnostic is one line in the
// form of formatDiagnostic(): "program:file:line: warning: message".
//
// On a terminal `width` columns wide, no line is longer than the width and
// none breaks inside a word: a diagnostic goes on in lines indented 4
// columns more than its first, and a last line of one word takes a word
// along from the line above where both fit. A UTF-8 letter is one column. A word longer
// than the room (a long path) stands whole on a line of its own, for the
// window to wrap: a name is never cut where it could be copied.
//
// In a window of the program's own (`ownWindow`, with a width: started from
// Explorer), the program's name is left out, and a file is named once, on
// a line of its own (a path too long for it broken after a separator, not
// at a space), above its messages, which start with their line:
//
//   t.sc_:
//     line 13: warning: field 3 of entry 1 of view 1 is read as 4: "4,500" holds a
//         separator or a decimal point; write whole numbers without them
//     warning: a message about the file as a whole
//   t.scr:
//     note: 2 warnings above; the file was written as read
//   note: a message about no file, at the margin, after the last group
//
// `heading` is the file named by the heading printed last ("" for none): it
// is read and updated, so that the messages of a file printed in several
// calls stand under one heading.
std::string diagnosticText(std::string_view program, const std::vector<Shown>& list,
                           std::size_t width, bool ownWindow, std::string& heading);

// `text` with each of its lines wrapped at `width` columns as a diagnostic's
// are, never inside a word, the lines each goes on in not indented; `text`
// as it is with `width` 0. `path`: the bytes of a path in it, broken only
// after a separator, never at a space inside a folder's name. A last line
// without a line end (a prompt) stays without one. For what goes to stdout
// in a window of the program's own.
std::string wrappedText(std::string_view text, std::size_t width, TextSpan path = {});

}  // namespace frame

#endif  // FRAME_CONSOLE_DIAGNOSTIC_TEXT_H_
