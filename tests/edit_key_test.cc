// The key that opens a decoded text in the editor: which keys waiting at
// a console are that key pressed alone, and the command line that starts
// the editor on a file, whatever the file's name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/watch/text_editor.h"
#include "frame/watch/watch_events.h"

namespace frame {
namespace {

// The letters typed by the keys waiting (Enter is '\r'): only the key
// offered, alone, is the key. A name dropped or pasted comes whole, so a
// path that starts with the letter (a drive N:) starts a line.
TEST(EditKeyTest, OnlyTheKeyAloneIsTheKey) {
  struct Case {
    const wchar_t* typed;
    char key;
    bool alone;
  };
  for (const Case& c : {Case{L"n", 'N', true}, Case{L"N", 'N', true},
                        Case{L"nnn", 'N', true},  // a key held down repeats
                        Case{L"nN", 'N', true}, Case{L"", 'N', false}, Case{L"\r", 'N', false},
                        Case{L"n\r", 'N', false}, Case{L"N:\\tracks\\t.sc_", 'N', false},
                        Case{L"\"N:\\My tracks\\t.sc_\"", 'N', false}, Case{L"nascar", 'N', false},
                        Case{L"m", 'N', false}, Case{L"n", 0, false},
                        // U+006E and U+004E only: not a letter whose low byte is 'n'
                        Case{L"\u016e", 'N', false}, Case{L"\u0146", 'N', false}}) {
    EXPECT_EQ(isKeyAlone(c.typed, c.key), c.alone)
        << testing::PrintToString(std::wstring(c.typed)) << " " << c.key;
  }
}

// One argument of a Windows command line, as CommandLineToArgvW reads it
// back: quoted whole, spaces and letters beyond ASCII as they are, a
// backslash doubled only where it would stand before the closing quote.
// A double quote, which no Windows name holds, is refused: it would end
// the argument and start another.
TEST(EditKeyTest, TheFileIsOneArgumentOfTheCommandLine) {
  struct Case {
    std::string arg;
    std::optional<std::string> quoted;
  };
  for (const Case& c : {
           Case{"C:\\Mods\\track7.sc_", "\"C:\\Mods\\track7.sc_\""},
           Case{"C:\\My Tracks\\Pistes \xC3\xA9t\xC3\xA9\\\xC3\x91"
                "and\xC3\xBA.sc_",
                "\"C:\\My Tracks\\Pistes \xC3\xA9t\xC3\xA9\\\xC3\x91"
                "and\xC3\xBA.sc_\""},
           Case{"\\\\server\\share\\t.sc_", "\"\\\\server\\share\\t.sc_\""},
           Case{"C:\\a\\", "\"C:\\a\\\\\""},
           Case{"C:\\a\\\\", "\"C:\\a\\\\\\\\\""},
           Case{"\\", "\"\\\\\""},
           Case{"", "\"\""},
           Case{"C:\\a b\\t.sc_\" \"C:\\other.txt", std::nullopt},
           Case{"\"", std::nullopt},
       }) {
    EXPECT_EQ(commandLineArgument(c.arg), c.quoted) << c.arg;
  }
}

}  // namespace
}  // namespace frame
