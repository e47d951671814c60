// Going back to a backup: the file a backup was kept from (NAME.bak,
// NAME.orig) gets the backup's bytes again, all of them (a CAM file's tail
// comes with its camera block), and its permission bits, through the same
// replace in one step as a build, which keeps the file it replaces as a
// build keeps it (run_plan.h).
//
// The backup must read as a file of the program's kind (Tool::backupOpener),
// or the run is refused naming it, before anything is compared or written:
// a file put there by someone else, or a damaged one, would otherwise take
// the place of the track's file. It is opened once, and the file checked is
// the file copied.
#ifndef FRAME_RUN_BACKUP_RESTORE_H_
#define FRAME_RUN_BACKUP_RESTORE_H_

#include <memory>
#include <string>

#include "frame/binary/change_list.h"
#include "frame/run/run_plan.h"
#include "frame/run/tool.h"

namespace frame {

// The conversion that puts `plan.names.read` (the backup) in the place of
// `plan.names.written`; tool.comparer tells what that changes. Throws
// Failure naming the backup when it is no file of the tool's kind.
std::unique_ptr<Conversion> restoreBackup(const RunPlan& plan, const Tool& tool);

// "t.scr is back to t.scr.orig": what going back did, for the report.
std::string backText(const RunNames& names);

}  // namespace frame

#endif  // FRAME_RUN_BACKUP_RESTORE_H_
