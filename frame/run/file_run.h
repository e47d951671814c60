// One file of a run, carried out over its plan (run_plan.h): the file read,
// the conversion or decoding made, the refusals checked, what it changes
// told, the file written in one step, and the report; all said through the
// run's printer (run_printer.h), its warnings printed before what follows
// them. Throws Failure, which the run prints.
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
//   that the file changed. It is stamped once its write time is far enough
//   in the past that a save during the read shows (racy_stamp.h). A check
//   and a compare hold to this too: their verdict is of the text read.
#ifndef FRAME_RUN_FILE_RUN_H_
#define FRAME_RUN_FILE_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "frame/files/file_stamp.h"
#include "frame/run/run_plan.h"
#include "frame/run/run_printer.h"
#include "frame/run/tool.h"

namespace frame {

class FileRun {
 public:
  // `written`: the files the run has written so far, and what from; a file
  // this one writes is added.
  FileRun(const Tool& tool, RunPrinter& printer, std::vector<RunNames>& written)
      : tool_(tool), printer_(printer), written_(written) {}

  // Stamps the info file that `plan` reads, before it is read, so that a
  // change while it is read can be told (torn()).
  void stampRead(const RunPlan& plan);
  // Carries out `plan`.
  Outcome run(const RunPlan& plan);

  // Whether the file's output is in place.
  bool wrote() const { return wrote_; }
  // The info file's stamp as it was read, and whether it changed while it
  // was read.
  const FileStamp& readStamp() const { return readStamp_; }
  bool torn() const { return torn_; }

 private:
  Outcome convert(const RunPlan& plan);
  Outcome check(const RunPlan& plan);
  Outcome compare(const RunPlan& plan);
  Outcome decodeToFile(const RunPlan& plan);
  Outcome decodeToStdout(const RunPlan& plan);
  // What writes the file of a conversion or of a going back.
  std::unique_ptr<Conversion> conversion(const RunPlan& plan);
  // What is printed and checked once the file is filled, before it is put
  // in place (planned_write.h), and once it is.
  void beforeReplace();
  void written(const RunPlan& plan, const std::vector<std::string>& kept);
  // Prints what writing `conversion` changes in the file there (after the
  // warnings so far); returns whether it changes anything.
  bool printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged = true);
  void checkSteady(const RunPlan& plan, const Warnings& before);

  const Tool& tool_;
  RunPrinter& printer_;
  std::vector<RunNames>& written_;
  bool wrote_ = false;
  FileStamp readStamp_;
  bool torn_ = false;
};

}  // namespace frame

#endif  // FRAME_RUN_FILE_RUN_H_
