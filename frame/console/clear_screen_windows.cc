/*
 * Clears the console window through clearWindow(), which reads the window's state, scrolls what
 * shows away with line ends, reads the state again, blanks the window row by row and moves the
 * cursor to its top left. StdoutScreen carries out these steps on the standard output handle.
 */
#include <windows.h>

#include <string>

#include "frame/console/clear_screen.h"

namespace frame {
namespace {

// The console of standard output, for clearWindow().
class StdoutScreen : public ConsoleScreen {
 public:
  StdoutScreen() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  bool state(State& s) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    // The edges are inclusive buffer cells: Top 10 and Bottom 34 make 25 rows.
    s.topLeft = {info.srWindow.Left, info.srWindow.Top};
    s.bottomRight = {info.srWindow.Right, info.srWindow.Bottom};
    s.cursor = {info.dwCursorPosition.X, info.dwCursorPosition.Y};
    s.attributes = info.wAttributes;
    return true;
  }
  void newLines(int count) override {
    std::wstring ends(static_cast<std::size_t>(count), L'\n');
    DWORD written;
    WriteConsoleW(out_, ends.data(), static_cast<DWORD>(ends.size()), &written, nullptr);
  }
  void blank(Cell start, int count, unsigned attributes) override {
    COORD at = {static_cast<SHORT>(start.x), static_cast<SHORT>(start.y)};
    DWORD written;
    FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(count), at, &written);
    FillConsoleOutputAttribute(out_, static_cast<WORD>(attributes), static_cast<DWORD>(count), at,
                               &written);
  }
  void moveCursor(Cell to) override {
    SetConsoleCursorPosition(out_, {static_cast<SHORT>(to.x), static_cast<SHORT>(to.y)});
  }

 private:
  HANDLE out_;
};

}  // namespace

void clearScreen(Console& console) {
  if (!console.outIsTerminal) return;
  // Text still held in the stream must reach the console first, or it would show up after the
  // clearing.
  console.out.flush();
  StdoutScreen screen;
  clearWindow(screen);
}

}  // namespace frame
