// What a program gives the run frame: the conversion of an info file into
// its binary file, the decoding of a binary file back into text, and the
// comparison of two binary files (what going back to a backup changes).
// The program makes the bytes; the frame writes every file, conversions
// and decodes alike, through one safe replace (safe_output.h).
#ifndef FRAME_RUN_TOOL_H_
#define FRAME_RUN_TOOL_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/base/text_pieces.h"
#include "frame/binary/binary_reader.h"
#include "frame/binary/change_list.h"
#include "frame/commit/safe_output.h"
#include "frame/files/file_identity.h"
#include "frame/run/run_plan.h"
#include "frame/run/tool_profile.h"

namespace frame {

// A conversion that has read its input and is ready to write its output.
class Conversion {
 public:
  virtual ~Conversion() = default;
  // One line (without a newline) saying what writeTo() writes: the file and
  // its length, and the counts in it.
  virtual std::string summary() const = 0;
  // What writeTo() changes in the file it replaces, in the terms of the info
  // file (change_list.h); nullopt when no file is there. Throws Failure when
  // the file there cannot be read as one of its kind.
  virtual std::optional<ChangeList> changes() { return std::nullopt; }
  // The file it was made over, when it keeps part of it (the tail of a CAM
  // file): that file, and no other one put there since, is the one
  // replaced.
  virtual std::optional<FileId> madeOver() const { return std::nullopt; }
  // Writes the new file's bytes to `out`, then closes every file it read
  // them from: the frame replaces the old file once this returns, and
  // Windows cannot replace a file that is open.
  virtual void writeTo(SafeOutputFile& out) = 0;
};

// The program's part of a run: reads the info file `plan.names.read` (and
// whatever else it needs) and returns the conversion made over
// `plan.target()`, or throws Failure.
using Converter =
    std::function<std::unique_ptr<Conversion>(const RunPlan& plan, Warnings& warnings)>;

// A binary file being decoded: what there is to warn about it is known
// once it is open; the text is made as the file is read.
class Decoding {
 public:
  virtual ~Decoding() = default;
  // Hands the info text to `write` a piece at a time, reading the file as
  // it goes. Throws Failure when the file cannot be read as it was (it
  // changed while it was read).
  virtual void writeTo(const TextWriter& write) = 0;
};

// All of the text of `decoding`, as one string (for tests).
inline std::string wholeText(Decoding& decoding) {
  std::string text;
  decoding.writeTo([&](std::string_view piece) { text += piece; });
  return text;
}

// The way back: opens the binary file at `path` to be decoded, adding the
// warnings about it. Throws Failure when the file cannot be decoded.
using Decoder =
    std::function<std::unique_ptr<Decoding>(const std::string& path, Warnings& warnings)>;

// What going back to a backup changes: the change list from the binary
// file `before` to the binary file `after`, both whole files of the
// program's kind. Throws Failure when either cannot be read as one.
using Comparer = std::function<ChangeList(const std::string& before, const std::string& after)>;

// A backup to go back to, opened: the binary file at `path`, checked to
// read as a file of the program's kind by its front and its size alone
// (its counts fit its length), so that a file of any size is told at once.
// Throws Failure naming `path` when it is none.
using BackupOpener = std::function<BinaryReader(const std::string& path)>;

// What a program does: convert an info file, decode a binary file, compare
// two binary files, and open a backup to go back to.
struct Tool {
  const ToolProfile& profile;
  Converter converter;
  Decoder decoder;
  Comparer comparer;
  BackupOpener backupOpener;
};

}  // namespace frame

#endif  // FRAME_RUN_TOOL_H_
