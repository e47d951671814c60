#include "frame/run/file_run.h"

#include <exception>
#include <new>

#include "frame/commit/safe_output.h"
#include "frame/console/write_bytes.h"
#include "frame/files/file_identity.h"
#include "frame/files/path_parts.h"
#include "frame/run/backup_restore.h"
#include "frame/run/planned_write.h"
#include "frame/watch/racy_stamp.h"

namespace frame {

Failure caughtFailure() {
  try {
    throw;
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return Failure("", "out of memory");
  } catch (const std::exception& e) {
    return Failure("", std::string("internal error: ") + e.what());
  }
}

void FileRun::printWarnings() {
  printer_.printWarnings(warnings_, printed_);
  printed_ = warnings_.size();
}

Outcome FileRun::run(const RunPlan& plan) {
  outcome_ = Outcome();
  try {
    // A save during the read shows in the stamp or, where the file
    // system's times are too coarse for it, in the bytes read again
    // (racy_stamp.h).
    if (plan.traits().readsInfo) {
      before_ = stampBeforeRead(plan.names.read);
      outcome_.readStamp = before_.stamp;
    }
    outcome_.ending = carryOut(plan);
  } catch (...) {
    outcome_.ending = Ending::kFailed;
    outcome_.failure = caughtFailure();
  }
  return outcome_;
}

RunLock FileRun::lockFor(const RunPlan& plan) {
  if (!plan.traits().writes) return RunLock();
  // The folder of the name written, as it is named: a link to a file
  // elsewhere is locked where it stands (the commit's own checks hold
  // there), so a run costs no look of its own here.
  return RunLock::take(folderOf(plan.names.written), plan.names.written, kRunLockWait, [&] {
    printer_.printNote(plan.names.written,
                       "another run is writing in its folder: waiting for it to end (at most " +
                           std::to_string(kRunLockWait.count()) + " seconds)");
  });
}

Ending FileRun::carryOut(const RunPlan& plan) {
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
  return Ending::kFailed;
}

// Throws when the info file of `plan` was written in place while it was
// read: what was read may be half old and half new. A file renamed over
// it, or one that moved away, is no such change: the file read was read
// whole, and stays as it was. The warnings since `before` go: they are of
// a text that the file never held.
void FileRun::checkSteady(const RunPlan& plan, const Warnings& before) {
  if (!changedSinceRead(before_, plan.names.read)) return;
  outcome_.torn = true;
  warnings_ = before;
  throw Failure(plan.names.read, "changed while it was read, so nothing was built from it");
}

bool FileRun::printChanges(const RunPlan& plan, Conversion& conversion, bool sayUnchanged) {
  std::optional<ChangeList> changes;
  try {
    changes = conversion.changes();
  } catch (const Failure& f) {
    printWarnings();
    printer_.printChangesUntold(plan, f);
    return true;
  }
  printWarnings();
  printer_.printChanges(plan, changes, sayUnchanged);
  return !changes || !changes->same();
}

std::unique_ptr<Conversion> FileRun::conversion(const RunPlan& plan) {
  if (plan.traits().restores) return restoreBackup(plan, tool_);
  // An error of a torn read, as its warnings, is of no text the file held.
  const Warnings before = warnings_;
  std::unique_ptr<Conversion> conversion;
  try {
    conversion = tool_.converter(plan, warnings_);
  } catch (const Failure&) {
    // A read that failed and tore is told as torn; a look again that
    // fails in turn (the file gone or refused since) leaves the failure
    // that came first.
    try {
      checkSteady(plan, before);
    } catch (const Failure&) {
      if (outcome_.torn) throw;
    }
    throw;
  }
  checkSteady(plan, before);
  return conversion;
}

void FileRun::flushReportBeforeReplace() {
  printWarnings();         // those found as it was filled: a decode reads as it writes
  printer_.checkStdout();  // before the replace: a failed run leaves every file as it was
}

void FileRun::recordReplaced(const RunPlan& plan, const std::vector<std::string>& kept) {
  outcome_.wrote = true;
  written_.push_back(plan.names);
  printWarnings();  // a clean-up that failed
  printer_.printKept(plan, kept);
}

Ending FileRun::convert(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  // A refusal first, not what it would change.
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings_, &plan.listings);
  bool changes = printChanges(plan, *conversion);
  if (changes) {
    printer_.checkStdout();  // before anything is made: a failed run leaves every file as it was
    recordReplaced(
        plan, writeConversion(plan, *conversion, warnings_, [&] { flushReportBeforeReplace(); }));
  }
  printer_.printClosing(plan, changes, warnings_.size());
  return Ending::kDone;
}

Ending FileRun::check(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  std::string summary = conversion->summary();
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings_, &plan.listings);
  printChanges(plan, *conversion);
  printer_.printCheck(summary);
  return warnings_.empty() ? Ending::kDone : Ending::kRemarks;
}

// A binary file dropped beside its info file: what the info file builds,
// compared with it. Nothing is written.
Ending FileRun::compare(const RunPlan& plan) {
  std::unique_ptr<Conversion> conversion = this->conversion(plan);
  bool changed = printChanges(plan, *conversion, false);
  printer_.printCompared(plan, changed);
  return changed ? Ending::kDifferent : Ending::kSame;
}

Ending FileRun::decodeToStdout(const RunPlan& plan) {
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, warnings_);
  printWarnings();
  decoding->writeTo([&](std::string_view piece) { writeBytes(printer_.console(), piece); });
  return Ending::kDone;
}

// The decoded text, into the info file named after the binary file (an
// existing one is never replaced: it may hold the user's own comments) or
// into the file of -o (replaced: it was named on purpose).
Ending FileRun::decodeToFile(const RunPlan& plan) {
  Warnings& warnings = warnings_;
  std::unique_ptr<Decoding> decoding = tool_.decoder(plan.names.read, warnings);
  SafeOutputFile::checkTarget(plan.names.written, plan.backups, &warnings, &plan.listings);
  recordReplaced(plan, writePlanned(
                           plan, plan.seen, warnings,
                           [&](SafeOutputFile& out) {
                             decoding->writeTo([&](std::string_view piece) { out.write(piece); });
                           },
                           [&] { flushReportBeforeReplace(); }));
  printer_.printClosing(plan, true, warnings_.size());
  return Ending::kDone;
}

}  // namespace frame
