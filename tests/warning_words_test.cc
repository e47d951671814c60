// Where warnings stand and what they say, where it is easy to get wrong:
// the order of a file's warnings, the column of a line that ends at the
// column, and the cameras of a CAM info file beyond its count (which line,
// which numbers, what to make the count).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/diagnostic.h"
#include "frame/layout_reader.h"
#include "frame/line_reader.h"
#include "quarvel/cam_info.h"
#include "tests/info_text.h"

namespace {

// Warnings about lines go in the order of their lines; those about the file
// as a whole (line 0) after them, each group in the order it was added.
TEST(WarningOrder, LinesFirstThenTheFileAsAWhole) {
  frame::Warnings w;
  w.add("t.sc_", 0, "whole, first");
  w.add("t.sc_", 9, "line 9");
  w.add("t.sc_", 0, "whole, second");
  w.add("t.sc_", 2, "line 2");
  w.sortByLine(0);
  std::vector<std::string> order;
  for (const frame::Diagnostic& d : w.list()) order.push_back(d.message);
  EXPECT_EQ(order, (std::vector<std::string>{"line 2", "line 9", "whole, first", "whole, second"}));
}

// A column at the very end of a line is counted in letters too: "éé" ends
// at byte 4, which an editor shows as column 3.
TEST(ColumnText, ALineThatEndsAtTheColumnCountsItsLetters) {
  EXPECT_EQ(frame::columnText("\xC3\xA9\xC3\xA9", 4), "Col 3");
  EXPECT_EQ(frame::columnText("\xC3\xA9\xC3\xA9", 2), "Col 2");
  EXPECT_EQ(frame::columnText("ab", 2), "Col 3");
  EXPECT_EQ(frame::columnText("ab", 5), "Col 6");  // beyond its end: as many as the column
}

struct BeyondCase {
  const char* what;
  std::vector<int> blocks;  // the cameras described, in the order of the file
  std::string warning;      // "<line>: <message>"
};

// Cameras beyond the count are not written: the warning stands at the first
// of their blocks in the file, names them as a list of numbers, and says
// what count would write them all.
TEST(CamerasBeyondTheCount, AreNamedAtTheFirstOfTheirBlocks) {
  const std::string says = "line 1 says 1 camera, but ";
  // camCount is one line, and each block eleven, so block k starts on line
  // 2 + 11 k.
  for (const BeyondCase& c :
       std::vector<BeyondCase>{{"two",
                                {1, 2, 3},
                                "13: " + says +
                                    "cameras 2 and 3 have blocks, which are not "
                                    "written: make it 3"},
                               {"three in a run",
                                {1, 2, 3, 4},
                                "13: " + says +
                                    "cameras 2 to 4 have blocks, which "
                                    "are not written: make it 4"},
                               {"the highest first",
                                {1, 4, 3},
                                "13: " + says +
                                    "cameras 3 and 4 have blocks, "
                                    "which are not written: make it 4"},
                               {"before camera 1",
                                {3, 1},
                                "2: " + says +
                                    "camera 3 has a block, which is not "
                                    "written: make it 3"}}) {
    SCOPED_TRACE(c.what);
    std::string text = camCount("1");
    for (int n : c.blocks) text += camBlock(n);
    frame::LineReader reader = frame::LineReader::fromText(text, "t.ca_");
    frame::Warnings warnings;
    quarvel::readCamInfo(reader, warnings);
    std::vector<std::string> messages;
    for (const frame::Diagnostic& d : warnings.list()) {
      messages.push_back(std::to_string(d.line) + ": " + d.message);
    }
    EXPECT_EQ(messages, std::vector<std::string>{c.warning});
  }
}

}  // namespace
