/*
 * Converts names and system messages between UTF-8 and the UTF-16 of Windows. Each conversion
 * calls the system twice, first for the length and then to fill a string of that size. toWide()
 * and fromWide() throw a Failure on text that cannot be converted, while fromWideIfValid() returns
 * nothing and leaves the choice to its caller.
 */
#include "frame/base/windows_text.h"

#include <windows.h>

#include "frame/base/ascii.h"
#include "frame/base/diagnostic.h"

namespace frame {

std::wstring toWide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) {
    throw Failure(printable(utf8), "this name is not valid UTF-8 text, so Windows cannot use it");
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return wide;
}

std::optional<std::string> fromWideIfValid(const std::wstring& wide) {
  // The system call fails on a length of 0, which would make an empty name look invalid.
  if (wide.empty()) return std::string();
  int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr,
                              nullptr);
  if (n <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

std::string fromWide(const std::wstring& wide) {
  if (std::optional<std::string> utf8 = fromWideIfValid(wide)) return *utf8;
  // Show what can be shown: the valid characters, '?' for the rest.
  std::wstring shown = wide;
  for (wchar_t& c : shown) {
    if (c >= 0xD800 && c <= 0xDFFF) c = L'?';
  }
  throw Failure(fromWideIfValid(shown).value_or("?"),
                "this name is not valid UTF-16 text (it holds a lone surrogate), so it cannot be "
                "used");
}

std::string fromCodePage(const std::string& bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  int n =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // Where the code page cannot be used, the bytes are returned unconverted.
  if (n <= 0) return bytes;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return fromWide(wide);
}

std::string windowsErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree(). Inserts such as %1 stay as they are, since no arguments are given for them.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string reason = n > 0 ? fromWide(std::wstring(text, n)) : "";
  LocalFree(text);
  // Fits the text to the form of the other messages: "Access is denied.\r\n" becomes "access is
  // denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  // Also keeps reason[0] below from being read in an empty string.
  if (reason.empty()) return "windows error " + std::to_string(error);
  reason[0] = lowerAscii(reason[0]);
  return reason;
}

}  // namespace frame
