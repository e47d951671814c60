// The files of a watch test, for both programs: an info file whose one
// number (field 3 of the first entry or camera) is `v`, the binary file it
// builds, and the line of the change list for a change of that number.
#ifndef TESTS_WATCH_FILES_H_
#define TESTS_WATCH_FILES_H_

#include <string>

#include "tests/info_text.h"
#include "tests/programs.h"

struct WatchProgram {
  const char* name;
  std::string exe;
  std::string info, binary;  // "t.sc_", "t.scr"
  bool cam;

  std::string infoText(long long v) const {
    return cam ? camCount("1") + camBlock("1", fields(v))
               : scrHeader("1", {"1"}) + scrEntry(1, 2, v, 4);
  }
  std::string built(long long v) const {
    return cam ? le32(join({{1}, fields(v)})) + "tail" : le32({1, 1, 1, 2, v, 4});
  }
  std::string change(long long from, long long to) const {
    return std::string(cam ? "camera 1" : "view 1, entry 1") +
           ", field 3: " + std::to_string(from) + " -> " + std::to_string(to);
  }

 private:
  static std::vector<long long> fields(long long v) { return {1, 2, v, 4, 5, 6, 7, 8, 9}; }
};

// Both programs, as the fixture names them.
inline const WatchProgram kWatched[] = {
    {kOstrel.name, kOstrel.exe, kOstrel.info, kOstrel.binary, false},
    {kQuarvel.name, kQuarvel.exe, kQuarvel.info, kQuarvel.binary, true},
};

// How many times `part` stands in `text`.
inline std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

#endif  // TESTS_WATCH_FILES_H_
