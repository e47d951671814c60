/*
 * Checks the single line a diagnostic is printed as: program, file, line number, severity word and
 * message, with control bytes in names and messages turned into visible escapes.
 */
#include "frame/base/diagnostic.h"

#include <gtest/gtest.h>

namespace frame {
namespace {

TEST(DiagnosticTest, FormatsProgramFileLineMessage) {
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 12, "bad"}, Severity::kError),
            "ostrel:t.sc_:12: error: bad");
  EXPECT_EQ(formatDiagnostic("ostrel", {"t.sc_", 0, "bad"}, Severity::kWarning),
            "ostrel:t.sc_: warning: bad");
  EXPECT_EQ(formatDiagnostic("quarvel", {"", 0, "out of memory"}, Severity::kError),
            "quarvel: error: out of memory");
  EXPECT_EQ(formatDiagnostic("quarvel", {"t.cam", 0, "unchanged"}, Severity::kNote),
            "quarvel:t.cam: note: unchanged");
  // Names quoted in a message are escaped as those in front of it.
  EXPECT_EQ(
      formatDiagnostic("ostrel", {"a\x1b[2J", 0, "is a link to 'b\nc\x7f'"}, Severity::kError),
      "ostrel:a\\x1B[2J: error: is a link to 'b\\x0Ac\\x7F'");
}

}  // namespace
}  // namespace frame
