// The inputs of a run: which of the names given a run takes, over files
// laid out in a scratch folder; and the extension guessed for a name typed.
#include "frame/run/run_inputs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "frame/files/fault_injection.h"
#include "frame/files/file_names.h"
#include "frame/files/path_parts.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/e2e_support.h"

namespace frame {
namespace {

using M = Command::Mode;

const std::string kTwice = "is named twice in this run; it is taken once";

struct Taken {
  std::string name;        // in the scratch folder
  std::string whyLeftOut;  // "" when taken
  bool failed = false;     // refused before it is planned
};

std::vector<Taken> inputsOf(const Scratch& s, M mode, const std::vector<std::string>& names) {
  Command command;
  command.mode = mode;
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& n : names) paths.push_back(s.path(n));
  std::vector<Taken> taken;
  for (const Input& input : runInputs(ostrel::profile(), command, paths)) {
    taken.push_back(
        {input.name.substr(s.path("").size()), input.whyLeftOut, input.failure.has_value()});
  }
  return taken;
}

void expectTaken(const std::vector<Taken>& got, const std::vector<Taken>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].whyLeftOut, want[i].whyLeftOut);
    EXPECT_EQ(got[i].failed, want[i].failed);
  }
}

// One file is taken once however it is spelt: by identity, not by its
// name.
TEST(RunInputsTest, OneFileIsTakenOnceHoweverItIsSpelt) {
  Scratch s;
  s.makeFolder("d");
  s.write("a.sc_", "x");
  s.write("d/b.sc_", "x");
  expectTaken(inputsOf(s, M::kConvert, {"a.sc_", "./a.sc_", "d/b.sc_", "d/../d/b.sc_"}),
              {{"a.sc_", ""}, {"./a.sc_", kTwice}, {"d/b.sc_", ""}, {"d/../d/b.sc_", kTwice}});
}

// A binary file is left out for its info file only in a build, and an
// input already left out keeps its own reason.
TEST(RunInputsTest, TheBinaryFileOfAnInfoFileBuiltIsLeftOutInABuildOnly) {
  Scratch s;
  s.write("t.scr", "x");
  s.write("t.sc_", "x");
  const std::string paired = "not decoded or compared: its info file '" + s.path("t.sc_") +
                             "' is built in this run instead";
  expectTaken(inputsOf(s, M::kConvert, {"t.scr", "t.scr", "t.sc_"}),
              {{"t.scr", paired}, {"t.scr", kTwice}, {"t.sc_", ""}});
  for (M mode : {M::kDecode, M::kCheck}) {
    expectTaken(inputsOf(s, mode, {"t.scr", "t.sc_"}), {{"t.scr", ""}, {"t.sc_", ""}});
  }
}

// Where a folder cannot be listed, two names that differ in letter case
// alone, folders included, are still one file to DOS: the second is
// refused, not taken apart.
TEST(RunInputsTest, NamesInOtherLetterCaseAreOneWhereAFolderCannotBeListed) {
#ifdef _WIN32
  GTEST_SKIP() << "letter case of names is the file system's here";
#endif
  Scratch s;
  s.makeFolder("d");
  s.write("d/t.sc_", "x");
  s.write("d/T.SC_", "x");
  setFaultHook(
      [](FileOperation op, const std::string&) { return op == FileOperation::kList ? EACCES : 0; });
  std::vector<Taken> got = inputsOf(s, M::kConvert, {"d/t.sc_", "D/T.SC_"});
  setFaultHook(nullptr);
  expectTaken(got, {{"d/t.sc_", ""}, {"D/T.SC_", "", true}});
}

// A name typed without an extension of the programs' files is the info
// file of that name, where no file has the name as typed and that one is
// there; every other name stays as typed.
TEST(RunInputsTest, TheExtensionIsGuessedForANameWithoutOneOfThePrograms) {
  Scratch s;
  for (const char* f : {"track8.sc_", "track7.v2.sc_", "kept", "kept.sc_", "t.scr.sc_", "t.ca_.sc_",
                        "notes.txt.sc_"}) {
    s.write(f, "x");
  }
  struct Typed {
    std::string typed, taken;
  };
  const std::vector<Typed> cases = {
      {"track8", "track8.sc_"},
      {"track7.v2", "track7.v2.sc_"},
      {"TRACK7.V2", "TRACK7.V2.sc_"},
      {"kept", "kept"},
      {"t.scr", "t.scr"},
      {"t.ca_", "t.ca_"},
      {"notes.txt", "notes.txt.sc_"},
      {"missing", "missing"},
      {"missing.v2", "missing.v2"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> names = {s.path(c.typed)};
    guessExtensions(ostrel::profile(), names);
    EXPECT_EQ(names[0], s.path(c.taken));
  }
}

// The folder a name was looked in is shown in full, made plain as text
// alone: "." names dropped, a ".." taking the name before it, separators
// in a row one, and a separator at the end.
TEST(FullFolderTest, IsTheCurrentFolderJoinedAndMadePlain) {
  const std::string here = fullFolderOf("t.sc_");
  ASSERT_FALSE(here.empty());
  EXPECT_TRUE(isSeparator(here.back())) << here;
  const std::string sep(1, systemSeparator());
  struct Case {
    const char* path;
    std::string full;
  };
  for (const Case& c : {Case{"t.sc_", here}, Case{"./t.sc_", here},
                        Case{"a/./b/../c/t.sc_", here + "a" + sep + "c" + sep},
                        Case{"a//b/t.sc_", here + "a" + sep + "b" + sep}}) {
    EXPECT_EQ(fullFolderOf(c.path), c.full) << c.path;
  }
  if (systemSeparator() == '/') {
    EXPECT_EQ(fullFolderOf("/x//y/../z/t.sc_"), "/x/z/");
    EXPECT_EQ(fullFolderOf("/../t.sc_"), "/");
  }
}

}  // namespace
}  // namespace frame
