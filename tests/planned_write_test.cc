// The one path that writes, held to the file the run planned: a conversion
// made over part of an old file (quarvel keeps the tail of a CAM file)
// replaces that file only if it is the one the plan saw.
#include "frame/run/planned_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "frame/files/file_identity.h"
#include "tests/e2e_support.h"

namespace frame {
namespace {

// Writes "new" over the file it says it was made over.
class OverConversion : public Conversion {
 public:
  explicit OverConversion(std::optional<FileId> over) : over_(over) {}
  std::string summary() const override { return "summary"; }
  std::optional<FileId> madeOver() const override { return over_; }
  void writeTo(SafeOutputFile& out) override { out.write("new"); }

 private:
  std::optional<FileId> over_;
};

TEST(PlannedWriteTest, AConversionMadeOverAnotherFileThanPlannedReplacesNothing) {
  Scratch s;
  s.write("t.cam", "planned");
  s.write("other.cam", "other");
  RunPlan plan;
  plan.names.written = s.path("t.cam");
  plan.mayReplace = true;
  plan.seen = SeenTarget::at(plan.names.written);
  // Made over the planned file: it is replaced.
  {
    OverConversion made(identityOf(s.path("t.cam")));
    Warnings warnings;
    writeConversion(plan, made, warnings);
    EXPECT_EQ(s.read("t.cam"), "new");
  }
  // Made over a file that is not the one planned: another program put it
  // in the planned one's place before the conversion opened it. Nothing is
  // replaced, though the name holds the file it was made over.
  s.write("t.cam", "planned");
  plan.seen = SeenTarget::at(plan.names.written);
  std::filesystem::rename(std::filesystem::u8path(s.path("other.cam")),
                          std::filesystem::u8path(s.path("t.cam")));
  OverConversion made(identityOf(s.path("t.cam")));
  Warnings warnings;
  try {
    writeConversion(plan, made, warnings);
    ADD_FAILURE() << "replaced";
  } catch (const Failure& f) {
    EXPECT_TRUE(f.isChangedMeanwhile()) << f.what();
  }
  EXPECT_EQ(s.read("t.cam"), "other");
}

}  // namespace
}  // namespace frame
