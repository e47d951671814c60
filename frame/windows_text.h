// UTF-8 <-> UTF-16 for the Windows wide-character API (Windows builds only).
//
// Inside the programs every name is UTF-8. At the edge to Windows, command
// line arguments arrive as UTF-16 and are turned into UTF-8, and paths go back
// to UTF-16 for every call that takes one.
#ifndef FRAME_WINDOWS_TEXT_H_
#define FRAME_WINDOWS_TEXT_H_
#ifdef _WIN32

#include <string>

namespace frame {

std::wstring toWide(const std::string& utf8);
std::string fromWide(const std::wstring& wide);

}  // namespace frame

#endif  // _WIN32
#endif  // FRAME_WINDOWS_TEXT_H_
