// UTF-8 <-> UTF-16 for the Windows wide-character API (Windows builds only:
// the source is built there alone).
//
// Inside the programs every name is UTF-8. At the edge to Windows, command
// line arguments arrive as UTF-16 and are turned into UTF-8, and paths go back
// to UTF-16 for every call that takes one.
#ifndef FRAME_BASE_WINDOWS_TEXT_H_
#define FRAME_BASE_WINDOWS_TEXT_H_

#include <optional>
#include <string>

namespace frame {

// Both throw Failure for text that is not valid UTF-8 or UTF-16 (a lone
// surrogate, say), showing the name as far as it can: the file system would
// take a changed name for another one.
std::wstring toWide(const std::string& utf8);
std::string fromWide(const std::wstring& wide);

// fromWide(), or nullopt for text that is not valid UTF-16.
std::optional<std::string> fromWideIfValid(const std::wstring& wide);

// `bytes` in the code page `codePage` (cp850, cp1252, ...), as UTF-8.
std::string fromCodePage(const std::string& bytes, unsigned codePage);

// The system's text for the Windows error code `error` (GetLastError()),
// starting in lower case and without its period, as a message goes on;
// "windows error N" where the system has none.
std::string windowsErrorText(unsigned long error);

}  // namespace frame

#endif  // FRAME_BASE_WINDOWS_TEXT_H_
