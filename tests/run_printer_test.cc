#include "frame/run/run_printer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ostrel/ostrel_tool.h"

namespace frame {
namespace {

// The line under a report while the watch watches: one line where it fits
// the console's width to the column, two where it does not.
TEST(RunPrinterTest, TheWatchLineFitsTheConsoleToTheColumn) {
  const std::vector<WatchedFile> files = {{"t.sc_", {}}};
  const std::string waiting = watchingText(files);
  const std::string end = "Press Enter or Ctrl-C to stop.";
  const std::size_t oneLine = waiting.size() + 1 + end.size();
  StringIn in;
  StringOut out;
  for (std::size_t width : {oneLine, oneLine - 1, std::size_t{0}}) {
    Console console{in, out, out, true, false, width};
    RunPrinter printer(ostrel::profile(), console);
    EXPECT_EQ(printer.watchingLine(files), waiting + (width == oneLine - 1 ? "\n" : " ") + end)
        << width;
  }
}

// In a window of its own, the watch's last line is always the pause's;
// above it, where the window decoded texts, the key that opens them.
TEST(RunPrinterTest, TheWatchLinesOfAWindowOfItsOwnNameTheKey) {
  const std::vector<WatchedFile> files = {{"d/t.sc_", {}}};
  StringIn in;
  StringOut out;
  Console console{in, out, out, true, true, 79};
  RunPrinter printer(ostrel::profile(), console);
  const std::string waiting = "Watching t.sc_: each save builds it again.\n";
  const std::string end = "Press Enter to close this window.";
  EXPECT_EQ(printer.watchingLine(files), waiting + end);
  EXPECT_EQ(printer.watchingLine(files, {"d/t.sc_"}),
            waiting + "Press N to open t.sc_ in Notepad.\n" + end);
  EXPECT_EQ(printer.watchingLine(files, {"d/t.sc_", "e/u.sc_"}),
            waiting + "Press N to open t.sc_ and u.sc_ in Notepad.\n" + end);
}

// The key pressed: a line of the time for the text, and where the editor
// could not be started, why, as an error of that file.
TEST(RunPrinterTest, AKeyPressedSaysWhatCameOfIt) {
  StringIn in;
  StringOut out, err;
  Console console{in, out, err, false, false, 0};
  RunPrinter printer(ostrel::profile(), console);
  printer.printOpened("d/t.sc_", "10:42:07", std::nullopt);
  EXPECT_EQ(out.str(), "\n\n10:42:07 t.sc_ opened in Notepad\n");
  EXPECT_EQ(err.str(), "");
  printer.printOpened("d/t.sc_", "10:42:09", Failure("d/t.sc_", "cannot start Notepad: no"));
  EXPECT_EQ(out.str(),
            "\n\n10:42:07 t.sc_ opened in Notepad\n\n\n10:42:09 t.sc_ was not "
            "opened in Notepad\n");
  EXPECT_EQ(err.str(), "ostrel:d/t.sc_: error: cannot start Notepad: no\n");
}

}  // namespace
}  // namespace frame
