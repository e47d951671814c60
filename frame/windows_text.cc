/*
 * Checks UTF-8 bytes and, on Windows, converts text between UTF-8, UTF-16 and code pages. Each
 * conversion asks Windows twice: first for the length, then to fill a string of just that size.
 * Text that is not valid ends in a Failure from toWide and fromWide, while fromWideIfValid returns
 * nothing and leaves the choice to its caller.
 */
#include "frame/windows_text.h"

#include <cstdint>

namespace frame {

bool isValidUtf8(std::string_view bytes) {
  // Indexed by the number of bytes after the lead byte: C0 80 gives 0, below the 0x80 of a
  // two-byte form, and is refused.
  static const std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};  // no overlong forms
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t cp = b;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07u;
    } else {
      return false;
    }
    // The lead byte and its `extra` bytes must all be there, or the loop below would read past the
    // end.
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Cuts off a last letter whose bytes have not all come, and checks nothing else. For 61 E2 82 the
// lead byte E2 is 2 from the end but needs 3, so the result is 1.
std::size_t completeUtf8Prefix(std::string_view bytes) {
  // The lead byte of the last letter: at most 3 bytes from the end.
  std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a byte that continues a letter
    std::size_t length = (b & 0xE0) == 0xC0   ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 1;
    return length > back ? n - back : n;
  }
  return n;
}

}  // namespace frame

#ifdef _WIN32
#include <windows.h>

#include "frame/diagnostic.h"

namespace frame {

std::wstring toWide(const std::string& utf8) {
  // Windows fails on a length of 0, which would be taken below for invalid text.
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
  // A code page Windows does not know gives 0, and the bytes come back as they were.
  if (n <= 0) return bytes;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return fromWide(wide);
}

}  // namespace frame
#endif  // _WIN32
