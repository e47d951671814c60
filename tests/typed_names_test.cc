#include "frame/run/typed_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frame {
namespace {

TEST(TypedNamesTest, TakesTheNamesPastedAtThePrompt) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(typedNames("  my track.sc_ "), Names{"my track.sc_"});
  EXPECT_EQ(typedNames("'/home/me/my track.sc_'"), Names{"/home/me/my track.sc_"});
  EXPECT_EQ(typedNames("\"C:\\my tracks\\a.sc_\""), Names{"C:\\my tracks\\a.sc_"});
  EXPECT_EQ(typedNames("\"a b.sc_\" \"c.sc_\""), (Names{"a b.sc_", "c.sc_"}));
  // Windows quotes only the names that hold a space.
  EXPECT_EQ(typedNames("d.sc_ \"a b.sc_\" e.ca_"), (Names{"d.sc_", "a b.sc_", "e.ca_"}));
  EXPECT_EQ(typedNames(""), Names{""});
  // A quote that is not closed is part of the name: no letter of it is lost.
  for (const char* line : {"\"abc", "'abc", "abc\"", "\"abc'"}) {
    EXPECT_EQ(typedNames(line), Names{line});
  }
}

}  // namespace
}  // namespace frame
