// The leftovers of a killed run are told by their names alone: a name is one
// only when it has the exact form the commit gives its temporaries, and the
// file it belongs to is matched whatever its letter case, as the folder
// that holds it (a DOS name) matches it.
#include "frame/commit/temporary_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using frame::TemporaryRole;

struct NameCase {
  const char* entry;
  std::optional<TemporaryRole> role;  // none: not a leftover of t.scr
};

const NameCase kNames[] = {
    {".oq-new-0a1b2c3d.t.scr.tmp", TemporaryRole::kNew},
    {".oq-bak-89abcdef.t.scr.tmp", TemporaryRole::kBackup},
    {".oq-held-01234567.t.scr.tmp", TemporaryRole::kHeldBackup},
    // The file's name in other letter case is the same DOS file.
    {".oq-new-0a1b2c3d.T.SCR.tmp", TemporaryRole::kNew},
    {".oq-held-01234567.T.Scr.tmp", TemporaryRole::kHeldBackup},
    // A user's own names that only look alike.
    {".oq-new-notahex!.t.scr.tmp", std::nullopt},
    {".oq-new-0A1B2C3D.t.scr.tmp", std::nullopt},  // the commit writes small digits
    {".oq-new-0a1b2c3.t.scr.tmp", std::nullopt},
    {".oq-new-0a1b2c3d-t.scr.tmp", std::nullopt},
    {".oq-new-0a1b2c3d.t.scr", std::nullopt},
    {".oq-old-0a1b2c3d.t.scr.tmp", std::nullopt},
    {".oq-new-0a1b2c3d.u.scr.tmp", std::nullopt},
    {".oq-new-0a1b2c3d.t.scr.bak.tmp", std::nullopt},
    {"t.scr", std::nullopt},
};

TEST(LeftoverNamesTest, AreToldByTheirExactFormAndTheFileInAnyCase) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.entry);
    std::vector<frame::Leftover> found = frame::leftoversOf({c.entry}, "t.scr");
    if (!c.role) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].entry, c.entry);
    EXPECT_EQ(found[0].role, *c.role);
  }
}

TEST(LeftoverNamesTest, AFreshTemporaryNameIsToldAsALeftoverOfItsFile) {
  for (TemporaryRole role :
       {TemporaryRole::kNew, TemporaryRole::kBackup, TemporaryRole::kHeldBackup}) {
    std::string name = frame::temporaryName(role, "t.scr");
    std::vector<frame::Leftover> found = frame::leftoversOf({name, "t.scr", "t.sc_"}, "t.scr");
    ASSERT_EQ(found.size(), 1U) << name;
    EXPECT_EQ(found[0].role, role) << name;
    EXPECT_TRUE(frame::leftoversOf({name}, "u.scr").empty()) << name;
  }
}

}  // namespace
