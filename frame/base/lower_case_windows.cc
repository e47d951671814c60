#include <windows.h>

#include "frame/base/ascii.h"
#include "frame/base/lower_case.h"
#include "frame/base/utf8.h"
#include "frame/base/windows_text.h"

namespace frame {

std::string lowerCase(std::string_view utf8) {
  std::string text(utf8);
  if (!isValidUtf8(text)) {
    // No name the system could hold: its ASCII letters alone, the rest as
    // it is.
    return lowerAscii(text);
  }
  if (text.empty()) return text;
  std::wstring wide = toWide(text);
  int size = static_cast<int>(wide.size());
  // The invariant locale: the file systems' own mapping, whatever the
  // user's language (a Turkish one would lower 'I' to a dotless 'ı').
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, nullptr, 0,
                        nullptr, nullptr, 0);
  if (n <= 0) return text;
  std::wstring lower(static_cast<std::size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), size, lower.data(), n, nullptr,
                nullptr, 0);
  return fromWide(lower);
}

}  // namespace frame
