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

}  // namespace
}  // namespace frame
