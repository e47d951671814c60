// The safe output file on its own: a new name is only ever taken if free.
#include "frame/safe_output.h"

#include <gtest/gtest.h>

#include "frame/diagnostic.h"
#include "tests/e2e_support.h"

namespace {

TEST(SafeOutputTest, ACommitToANewNameNeverReplacesAFileThatAppearedMeanwhile) {
  Scratch s;
  try {
    frame::SafeOutputFile out(s.path("t.sc_"));
    out.write("decoded text");
    s.write("t.sc_", "written by hand while we decoded");
    out.commitNew();
    ADD_FAILURE() << "committed over an existing file";
  } catch (const frame::Failure& f) {
    EXPECT_EQ(f.where().file, s.path("t.sc_"));
    EXPECT_EQ(f.where().message, "exists already; it is left as it was");
  }
  EXPECT_EQ(s.read("t.sc_"), "written by hand while we decoded");
  EXPECT_EQ(s.entries(), std::vector<std::string>{"t.sc_"});  // no temporary left
}

TEST(SafeOutputTest, ACommitToANewNameTakesAFreeName) {
  Scratch s;
  {
    frame::SafeOutputFile out(s.path("t.sc_"));
    out.write("decoded text");
    out.commitNew();
  }
  EXPECT_EQ(s.read("t.sc_"), "decoded text");
  EXPECT_EQ(s.entries(), std::vector<std::string>{"t.sc_"});
}

}  // namespace
