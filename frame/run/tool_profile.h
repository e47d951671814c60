// The constants of one program: its banner and prompt, the two kinds of
// file it works with, and those of the other program, which it names when
// one of them is given by mistake.
//
// The fields that could be mixed up are of types of their own (an
// Extension is no KindName), so that a profile written in the wrong order
// does not compile.
#ifndef FRAME_RUN_TOOL_PROFILE_H_
#define FRAME_RUN_TOOL_PROFILE_H_

#include <string>

namespace frame {

// ".sc_": the extension of a kind of file, in lower case, with its point.
struct Extension {
  const char* text;
};

// "an SCR info file": a kind of file as a message names it, its article
// apart, for the messages that name it after "the".
struct KindName {
  const char* article;  // "an"
  const char* noun;     // "SCR info file"
  std::string text() const { return std::string(article) + " " + noun; }
};

struct FileKind {
  Extension extension;
  KindName name;
};

// A program and its files: the info files it reads (text) and the binary
// files it builds from them and decodes.
struct ProgramFiles {
  const char* program;  // "ostrel": in diagnostics and in advice
  FileKind info;        // ".sc_", "an" "SCR info file"
  FileKind binary;      // ".scr", "an" "SCR file"
};

struct Banner {
  const char* title;    // "Ostrel v1.2 (98-07-02)"
  const char* credits;  // the second line
};

// Whether a conversion needs the binary file that it replaces: quarvel
// keeps the tail of the old CAM file, ostrel writes a new SCR file.
enum class BinaryFile {
  kBuiltWhole,    // made from the info file alone: no old file needed
  kOldOneNeeded,  // made over the old file, which must exist
};

struct ToolProfile {
  ProgramFiles own;
  ProgramFiles other;
  Banner banner;
  const char* prompt;  // printed without a newline
  const char* usage;   // the --help text, ending in a newline
  BinaryFile binary;
};

}  // namespace frame

#endif  // FRAME_RUN_TOOL_PROFILE_H_
