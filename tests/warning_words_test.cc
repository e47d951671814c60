// Where warnings stand and what they say, where it is easy to get wrong:
// the order of a file's warnings, the one warning of a value line that shows
// two mistakes, the column of a line that ends at the column, and the cameras of a CAM info file
// beyond its count (which line, which numbers, what to make the count).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/layout_reader.h"
#include "frame/text/line_reader.h"
#include "ostrel/scr_info.h"
#include "quarvel/cam_info.h"
#include "tests/info_text.h"

namespace {

// The warnings of reading `text` (named `name`) with `read`, each as
// "<line>: <message>".
template <typename Read>
std::vector<std::string> warningsOf(Read read, const std::string& text, const std::string& name) {
  frame::LineReader reader = frame::LineReader::fromText(text, name);
  frame::Warnings warnings;
  read(reader, warnings);
  std::vector<std::string> messages;
  for (const frame::Diagnostic& d : warnings.list()) {
    messages.push_back(std::to_string(d.line) + ": " + d.message);
  }
  return messages;
}

// Warnings about lines go in the order of their lines; those about the file
// as a whole (line 0) after them, each group in the order it was added. The
// run's warnings from before the file stay in front.
TEST(WarningOrder, LinesFirstThenTheFileAsAWhole) {
  frame::Warnings w;
  w.add("", 0, "the run's");
  frame::LineReader reader = frame::LineReader::fromText("", "t.sc_");
  frame::LayoutReader layout(reader, w);
  layout.warn(0, "whole, first");
  layout.warn(9, "line 9");
  layout.warn(0, "whole, second");
  layout.warn(2, "line 2");
  layout.finish();
  std::vector<std::string> order;
  for (const frame::Diagnostic& d : w.list()) order.push_back(d.message);
  EXPECT_EQ(order, (std::vector<std::string>{"the run's", "line 2", "line 9", "whole, first",
                                             "whole, second"}));
}

struct TwoMistakes {
  const char* what;
  std::string line;  // field 1 of the one entry, without its line end
  std::string warning;
};

// A value line gets one warning, for the first of its mistakes in the order
// that layout_reader.h lists them: lines that show two of them.
TEST(ValueLineWarning, TellsTheFirstMistakeOfTheList) {
  const std::string readAs = "field 1 of entry 1 of view 1 is read as ";
  const std::string tabs = "a tab counts as one character here; replace the 3 tabs with 24 spaces";
  for (const TwoMistakes& c : std::vector<TwoMistakes>{
           {"a tab before a number left of the column", "  field:\t\t\t 120",
            readAs + "0, not 120: " + tabs},
           {"a tab before a number too large", "  field:\t\t\t 12345678901",
            readAs + "0, not 12345678901: " + tabs},
           {"a spaced sign where no number stands", std::string(33, ' ') + "- 12",
            readAs + "0, not -12: remove the space after the minus sign"},
           {"a word processor's minus before a comma",
            std::string(30, ' ') + "\xE2\x88\x92"
                                   "44,5",
            readAs + "44, not -44: type the minus sign with the - key"},
           {"a comma in a number too large", std::string(33, ' ') + "99999999999,5",
            readAs + "1215752191, not 99999999999,5: write 999999999995"}}) {
    SCOPED_TRACE(c.what);
    std::string text = scrHeader("1", {"1"}) + "entry\r\n\r\n" + c.line + "\r\n" +
                       at("  field", 33, "2") + at("  field", 33, "3") + at("  field", 33, "4") +
                       "-----\r\n";
    EXPECT_EQ(warningsOf(ostrel::readScrInfo, text, "t.sc_"),
              std::vector<std::string>{"7: " + c.warning});
  }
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
    EXPECT_EQ(warningsOf(quarvel::readCamInfo, text, "t.ca_"), std::vector<std::string>{c.warning});
  }
}

}  // namespace
