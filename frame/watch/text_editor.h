// The text editor that a window of the program's own offers for the info
// file it decoded, so that the first edit is one key away: Notepad, which
// every Windows has. Elsewhere no window is the program's own, and none is
// offered.
//
// Notepad is started by the full path of the one in the system folder, not
// looked for in the working folder (the track's folder, where any file
// may stand), with CreateProcessW: no shell reads its command line, and
// the file's name is one argument of it, quoted so that no name can end it
// early or add another (commandLineArgument()).
#ifndef FRAME_WATCH_TEXT_EDITOR_H_
#define FRAME_WATCH_TEXT_EDITOR_H_

#include <optional>
#include <string>

#include "frame/base/diagnostic.h"

namespace frame {

// Whether this system has the editor (Windows).
bool hasTextEditor();

// Starts the editor on the file `path`, without waiting for it; the
// failure, where it could not be started.
std::optional<Failure> openInTextEditor(const std::string& path);

// `arg` as one argument of a Windows command line, as CommandLineToArgvW
// (and the C runtime) read it back: in double quotes, with the backslashes
// that end it doubled, so that they do not make the closing quote a
// letter of the name. A backslash elsewhere stands for itself. nullopt for
// an argument that holds a double quote, which no Windows name can.
std::optional<std::string> commandLineArgument(const std::string& arg);

}  // namespace frame

#endif  // FRAME_WATCH_TEXT_EDITOR_H_
