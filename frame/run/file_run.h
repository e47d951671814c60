// One file of a run, carried out over its plan (run_plan.h): the file read,
// the conversion or decoding made, the refusals checked, what it changes
// told, the file written in one step, and the report; all said through the
// run's printer (run_printer.h), its warnings printed before what follows
// them. A failure is handed back in the outcome, for the run to print.
//
// - A build reads the info file, says what the new file changes in the one
//   there, and writes it only when it changes something: the very bytes
//   that are there are not written again, so the file keeps its date and
//   its .bak stays the step back to the file before.
// - Standard output is checked before the replace: a run whose report
//   cannot be seen leaves every file as it was.
// - A file is replaced once in a run: replaced twice, its .bak would hold
//   the run's first build, not the file as it was.
// - An info file written in place while it was read (its stamp changed,
//   file_stamp.h) builds nothing: what was read may be half old, half new.
//   Nothing of what was read is shown either, no warning, no error: only
//   that the file changed. A file written so recently that its stamp
//   cannot tell such a save is read again after the read, and its bytes
//   compared (racy_stamp.h): nothing waits. A check and a compare hold to
//   this too: their verdict is of the text read.
#ifndef FRAME_RUN_FILE_RUN_H_
#define FRAME_RUN_FILE_RUN_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/commit/run_lock.h"
#include "frame/files/file_stamp.h"
#include "frame/run/run_plan.h"
#include "frame/run/run_printer.h"
#include "frame/run/tool.h"
#include "frame/watch/racy_stamp.h"

namespace frame {

// How one file of a run ended, and what the run that took it needs to know.
struct Outcome {
  Ending ending = Ending::kFailed;
  std::optional<Failure> failure;  // what stopped it, with kFailed
  bool wrote = false;              // its output is in place
  FileStamp readStamp;             // the info file's stamp as it was read (a build)
  bool torn = false;               // ... which changed while it was read: nothing built
};

// States: made (no warnings), then run() once. The warnings are the file's
// own: those of its plan (warnings()) and of its reading, each printed once,
// before whatever follows it.
class FileRun {
 public:
  // `written`: the files the run has written so far, and what from; a file
  // this one writes is added.
  FileRun(const Tool& tool, RunPrinter& printer, std::vector<RunNames>& written)
      : tool_(tool), printer_(printer), written_(written) {}

  // The file's warnings, for its plan to add to.
  Warnings& warnings() { return warnings_; }
  // Prints the warnings not printed yet.
  void printWarnings();
  // Carries out `plan`: the info file it reads stamped before it is read,
  // so that a change while it is read can be told. A failure does not
  // throw: it is the outcome's, for the run to print.
  Outcome run(const RunPlan& plan);
  // For a plan that writes: the lock of the folder it writes in
  // (run_lock.h), taken, saying so once when another run holds it first;
  // the plan is then to be made anew, as that run may have changed what it
  // saw. Throws Failure naming the file when the wait runs out.
  RunLock lockFor(const RunPlan& plan);

 private:
  Ending carryOut(const RunPlan& plan);
  Ending convert(const RunPlan& plan);
  Ending check(const RunPlan& plan);
  Ending compare(const RunPlan& plan);
  Ending decodeToFile(const RunPlan& plan);
  Ending decodeToStdout(const RunPlan& plan);
  // What writes the file of a conversion or of a going back.
  std::unique_ptr<Conversion> conversion(const RunPlan& plan);
  // Once the file is filled, before it is put in place (planned_write.h):
  // the warnings found as it was filled printed, and stdout checked.
  void flushReportBeforeReplace();
  // Once it is in place: recorded as written, and what was kept told.
  void recordReplaced(const RunPlan& plan, const std::vector<std::string>& kept);
  // Prints what writing `conversion` changes in the file there (after the
  // warnings so far); returns whether it changes anything.
  bool printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged = true);
  void checkSteady(const RunPlan& plan, const Warnings& before);

  const Tool& tool_;
  RunPrinter& printer_;
  std::vector<RunNames>& written_;
  Warnings warnings_;
  std::size_t printed_ = 0;  // of warnings_
  Outcome outcome_;          // of the run under way
  ReadStamp before_;         // the info file as it was before it was read (a build)
};

// Inside a catch block: the exception being handled as a Failure; out of
// memory and any other exception become one too.
Failure caughtFailure();

}  // namespace frame

#endif  // FRAME_RUN_FILE_RUN_H_
