#include "frame/run/file_run.h"

#include "frame/commit/safe_output.h"
#include "frame/files/file_identity.h"
#include "frame/run/backup_restore.h"
#include "frame/run/planned_write.h"
#include "frame/watch/racy_stamp.h"

namespace frame {

void FileRun::stampRead(const RunPlan& plan) {
  // Not racy: a save during the read shows in the stamp, however coarse
  // the file system's times.
  if (plan.kind().buildsInfo) readStamp_ = steadyStamp(plan.names.read);
}

Outcome FileRun::run(const RunPlan& plan) {
  // Replaced twice in one run, a file's .bak would hold this run's first
  // build, not the file as it was: t.sc_ and t.sc_old both build t.scr.
  for (const RunNames& done : written_) {
    if (plan.targetExists && sameFile(plan.target(), done.written)) {
      throw Failure(plan.target(), "was written in this run already, from '" + done.read +
                                       "', and is not replaced again");
    }
  }
  switch (plan.action) {
    case RunPlan::Action::kConvert:
    case RunPlan::Action::kRestore:
      return convert(plan);
    case RunPlan::Action::kCheck:
    case RunPlan::Action::kCheckRestore:
      return check(plan);
    case RunPlan::Action::kCompare:
      return compare(plan);
    case RunPlan::Action::kDecode:
      return decodeToFile(plan);
    case RunPlan::Action::kDecodeToStdout:
      return decodeToStdout(plan);
  }
  return Outcome::kFailed;
}

// Throws when the info file of `plan` was written in place while it was
// read: what was read may be half old and half new. A file renamed over
// it, or one that moved away, is no such change: the file read was read
// whole, and stays as it was. The warnings since `before` go: they are of
// a text that the file never held.
void FileRun::checkSteady(const RunPlan& plan, const Warnings& before) {
  FileStamp now = stampOf(plan.names.read);
  bool same = now.exists && now.volume == readStamp_.volume && now.file == readStamp_.file;
  if (!same || now == readStamp_) return;
  torn_ = true;
  printer_.warnings() = before;
  throw Failure(plan.names.read, "changed while it was read, so nothing was built from it");
}

bool FileRun::printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged) {
  std::optional<ChangeList> changes;
  try {
    changes = conversion.changes();
  } catch (const Failure& f) {
    printer_.printWarnings();
    printer_.printChangesUntold(plan, f);
    return true;
  }
  printer_.printWarnings();
  printer_.printChanges(plan, changes, sayUnchanged);
  return !changes || !changes->same();
}

std::unique_ptr<Conversion> FileRun::conversion(const RunPlan& plan) {
  if (plan.kind().restores) return restoreBackup(plan, tool_.comparer);
  // An error of a torn read, as its warnings, is of no text the file held.
  const Warnings before = printer_.warnings();
  std::unique_ptr<Conversion> conversion;
  try {
    conversion = tool_.converter(plan, printer_.warnings());
  } catch (const Failure&) {
    checkSteady(plan, before);
    throw;
  }
  checkSteady(plan, before);
  return conversion;
}

void FileRun::beforeReplace() {
  printer_.printWarnings();  // those found as it was filled: a decode reads as it writes
  printer_.checkStdout();    // before the replace: a failed run leaves every file as it was
}

void FileRun::written(const RunPlan& plan, const std::vector<std::string>& kept) {
  wrote_ = true;
  written_.push_back(plan.names);
  printer_.printWarnings();  // a clean-up that failed
  printer_.printKept(plan, kept);
}

Outcome FileRun::convert(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  // A refusal first, not what it would change.
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &printer_.warnings(),
                              &plan.listings);
  bool changes = printChanges(plan, *conversion);
  if (changes) {
    printer_.checkStdout();  // before anything is made: a failed run leaves every file as it was
    written(plan,
            writeConversion(plan, *conversion, printer_.warnings(), [&] { beforeReplace(); }));
  }
  printer_.printClosing(plan, changes);
  return Outcome::kDone;
}

Outcome FileRun::check(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  std::string summary = conversion->summary();
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &printer_.warnings(),
                              &plan.listings);
  printChanges(plan, *conversion);
  printer_.printCheck(summary);
  return printer_.warnings().empty() ? Outcome::kDone : Outcome::kRemarks;
}

// A binary file dropped beside its info file: what the info file builds,
// compared with it. Nothing is written.
Outcome FileRun::compare(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  bool changed = printChanges(plan, *conversion, false);
  printer_.printCompared(plan, changed);
  return changed ? Outcome::kDifferent : Outcome::kSame;
}

Outcome FileRun::decodeToStdout(const RunPlan& plan) {
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, printer_.warnings());
  printer_.printWarnings();
  decoding->writeTo([&](std::string_view piece) { writeBytes(printer_.console(), piece); });
  return Outcome::kDone;
}

// The decoded text, into the info file named after the binary file (an
// existing one is never replaced: it may hold the user's own comments) or
// into the file of -o (replaced: it was named on purpose).
Outcome FileRun::decodeToFile(const RunPlan& plan) {
  Warnings& warnings = printer_.warnings();
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, warnings);
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings, &plan.listings);
  written(plan, writePlanned(
                    plan, plan.seen, warnings,
                    [&](SafeOutputFile& out) {
                      decoding->writeTo([&](std::string_view piece) { out.write(piece); });
                    },
                    [&] { beforeReplace(); }));
  printer_.printClosing(plan, true);
  return Outcome::kDone;
}

}  // namespace frame
