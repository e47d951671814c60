// Diagnostics: the one error type of both programs, and the warnings a run
// collects.
//
// Every message is printed in one format, on stderr:
//
//   program:file:line: error: message
//   program:file:line: warning: message
//   program:file: note: message
//
// The line is left out when it is 0 (the fault is the file as a whole), and
// the file is left out when it is empty. Messages are lower case and end
// without a period. A control character in a file name is shown escaped
// (printable()), so that a name can never move the cursor or end a line.
//
// The one exception is a missing file: it is reported on stdout as "I can't
// find '<name>' file !!!" (see run_frame.h).
#ifndef FRAME_BASE_DIAGNOSTIC_H_
#define FRAME_BASE_DIAGNOSTIC_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// A 1-based line of a file: 64 bits on every platform (long is 32 on
// Windows), so that no file is too long to be counted.
using LineNumber = std::int64_t;

struct Diagnostic {
  std::string file;     // as the user named it; empty when no file is at fault
  LineNumber line = 0;  // 1-based; 0 when no single line is at fault
  std::string message;
};

// `name` with every control byte (below 0x20, and 0x7F) written as \xNN.
std::string printable(std::string_view name);

// "a", "a and b", "a, b and c": `items` as a message lists them.
std::string listText(const std::vector<std::string>& items);

// "is empty", "is 1 byte long", "is 12 bytes long": a file's length.
std::string lengthText(std::uint64_t size);

// How a diagnostic is told: an error (nothing was written), a warning (a
// likely mistake, accepted), or a note (what a run did or would do: what a
// build changes, where the old file went).
enum class Severity { kError, kWarning, kNote };

// "program:file:line: error: |warning: |note: message" without a newline.
std::string formatDiagnostic(std::string_view program, const Diagnostic& d, Severity severity);

// Thrown for every failure of a run and caught in one place, runTool().
class Failure : public std::exception {
 public:
  enum class Kind {
    kError,     // printed on stderr in the format above
    kNotFound,  // a file that does not exist: the not-found message on stdout
    kTooLarge,  // a file too large for what was asked of it (a compare): an error
  };

  Failure(std::string file, LineNumber line, std::string message)
      : kind_(Kind::kError), where_{std::move(file), line, std::move(message)} {}
  Failure(std::string file, std::string message)
      : Failure(std::move(file), 0, std::move(message)) {}

  // The failure of a system call: `error` is the errno value it failed with
  // (on Windows, the errno value its error code stands for).
  static Failure withError(std::string file, std::string message, int error) {
    Failure f(std::move(file), std::move(message));
    f.error_ = error;
    return f;
  }

  // A failure after the file was put in place (its folder could not be
  // flushed, its report could not be shown): the run failed, but the new
  // file is there.
  static Failure afterWrite(std::string file, std::string message) {
    Failure f(std::move(file), std::move(message));
    f.afterWrite_ = true;
    return f;
  }

  // The file to be replaced is not the one the run planned to replace any
  // more: another program (or another run) replaced, moved or made it
  // meanwhile. Nothing is replaced, and no advice to change the options
  // fits: the cure is to run again.
  // `appeared`: the name was free when the run was planned.
  static Failure changedMeanwhile(std::string file, bool appeared = false) {
    Failure f(std::move(file),
              appeared ? "exists already: another program made it during this run, so it is "
                         "left as it was"
                       : "was changed by another program during this run, so it is not "
                         "replaced: try again");
    f.changedMeanwhile_ = true;
    return f;
  }
  // A failure of the file a run replaces, told under the name the user gave
  // it (`target`), whichever of its files failed (the new file being
  // written, the file a link of it leads to): the failure `cause`, retold.
  static Failure aboutTarget(std::string target, const Failure& cause) {
    Failure f(std::move(target), cause.where().message);
    f.aboutTarget_ = true;
    return f;
  }
  // The text ends where a line of `what` should stand.
  static Failure endsBefore(std::string file, LineNumber line, const std::string& what) {
    Failure f(std::move(file), line, "the file ends before " + what);
    f.endsEarly_ = true;
    return f;
  }
  // A file too large for what was asked of it: `message` says how large
  // ("holds 2000000 entries, too many to be compared one by one").
  static Failure tooLarge(std::string file, std::string message) {
    Failure f(std::move(file), std::move(message));
    f.kind_ = Kind::kTooLarge;
    return f;
  }
  // `hint`, when given, says what the file is for ("quarvel rewrites the
  // track's existing CAM file ...").
  static Failure notFound(std::string name, std::string hint = "") {
    bool hinted = !hint.empty();
    Failure f(std::move(name), hinted ? std::move(hint) : "no such file");
    f.kind_ = Kind::kNotFound;
    f.hinted_ = hinted;
    return f;
  }

  Kind kind() const { return kind_; }
  // The errno value of the system call that failed, carried with the
  // failure so that no one reads errno after other calls may have changed
  // it; 0 when no call failed (the fault is in what was read or found).
  int error() const { return error_; }
  // Made by afterWrite().
  bool isAfterWrite() const { return afterWrite_; }
  // Made by changedMeanwhile().
  bool isChangedMeanwhile() const { return changedMeanwhile_; }
  // Made by aboutTarget().
  bool isAboutTarget() const { return aboutTarget_; }
  // A failure of the file a copy reads from (File::copyFrom), not of the
  // file it writes.
  bool isOfCopySource() const { return ofCopySource_; }
  Failure& ofCopySource() {
    ofCopySource_ = true;
    return *this;
  }
  // Made by endsBefore().
  bool isEndOfText() const { return endsEarly_; }
  // Made by notFound() with a hint: the message says what the file is for.
  bool isHinted() const { return hinted_; }
  // The message from byte `at` on is advice for a command line ("; run
  // quarvel on it", "; 'ostrel --help' lists the options"), which a window
  // of the program's own, where no command is typed, leaves out or tells
  // otherwise; `program`, when given, is the program it names to take the
  // file instead.
  Failure& withCommandAdvice(std::size_t at, std::string program = "") {
    adviceAt_ = at;
    adviceProgram_ = std::move(program);
    return *this;
  }
  // Where that advice starts in the message; npos when it has none.
  std::size_t commandAdviceAt() const { return adviceAt_; }
  const std::string& adviceProgram() const { return adviceProgram_; }
  const Diagnostic& where() const { return where_; }
  const char* what() const noexcept override { return where_.message.c_str(); }

 private:
  Kind kind_;
  Diagnostic where_;
  int error_ = 0;
  bool afterWrite_ = false;
  bool changedMeanwhile_ = false;
  bool endsEarly_ = false;
  bool hinted_ = false;
  bool aboutTarget_ = false;
  bool ofCopySource_ = false;
  std::size_t adviceAt_ = std::string::npos;
  std::string adviceProgram_;
};

// Warnings about input that is accepted but is likely a mistake, in the
// order added: the info readers add a file's warnings when its reading ends,
// in the order of their lines (LayoutReader). The run frame prints the list
// when the run ends, whether it succeeded or not.
class Warnings {
 public:
  void add(std::string file, LineNumber line, std::string message) {
    list_.push_back({std::move(file), line, std::move(message)});
  }
  std::size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const std::vector<Diagnostic>& list() const { return list_; }

 private:
  std::vector<Diagnostic> list_;
};

}  // namespace frame

#endif  // FRAME_BASE_DIAGNOSTIC_H_
