// The two programs, for the tests that run them alike: each one's name, the
// program itself (to run in process) and its built executable, the names of
// its two files in a scratch folder, an info text of one record, a binary
// file that it replaces, what the build writes there, and the banner that
// the program's profile prints first.
#ifndef TESTS_PROGRAMS_H_
#define TESTS_PROGRAMS_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/run/tool.h"
#include "ostrel/ostrel_tool.h"
#include "quarvel/quarvel_tool.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"

struct Program {
  const char* name;  // "ostrel"
  const frame::Tool& (*tool)();
  std::string exe;           // the built program
  std::string info, binary;  // "t.sc_", "t.scr"
  std::string infoText;      // one record
  std::string old;           // a binary file there before the build
  std::string built;         // what the build of infoText writes over `old`

  std::string banner() const { return bannerOf(tool().profile); }
  std::string infoExtension() const { return tool().profile.own.info.extension.text; }
  std::string binaryExtension() const { return tool().profile.own.binary.extension.text; }
  // The names of the two files of track `stem`: "a" -> "a.sc_", "a.scr".
  std::string infoOf(const std::string& stem) const { return stem + infoExtension(); }
  std::string binaryOf(const std::string& stem) const { return stem + binaryExtension(); }
};

inline const Program kOstrel{"ostrel", ostrel::tool, OSTREL_EXE,   "t.sc_",
                             "t.scr",  kOneEntry,    le32({1, 0}), kOneEntryScr};
inline const Program kQuarvel{"quarvel",
                              quarvel::tool,
                              QUARVEL_EXE,
                              "t.ca_",
                              "t.cam",
                              camCount("1") + camBlock(1),
                              le32({0}) + "tail",
                              le32(join({{1}, camFields(1)})) + "tail"};
// Both, for a loop over them: `for (const Program& p : kPrograms)`.
inline const std::reference_wrapper<const Program> kPrograms[] = {kOstrel, kQuarvel};
// Both, as the values of a suite whose tests run once for each program,
// named after it in ctest (Programs/SuiteTest.Name/ostrel):
//   class SuiteTest : public testing::TestWithParam<const Program*> {};
//   TEST_P(SuiteTest, Name) { const Program& p = *GetParam(); ... }
//   INSTANTIATE_TEST_SUITE_P(Programs, SuiteTest, testing::ValuesIn(kBothPrograms),
//                            ProgramName());
inline const Program* const kBothPrograms[] = {&kOstrel, &kQuarvel};
struct ProgramName {
  std::string operator()(const testing::TestParamInfo<const Program*>& p) const {
    return p.param->name;
  }
};

#endif  // TESTS_PROGRAMS_H_
