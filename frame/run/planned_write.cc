#include "frame/run/planned_write.h"

#include <optional>

namespace frame {

std::vector<std::string> writePlanned(const RunPlan& plan, const SeenTarget& seen,
                                      Warnings& warnings, const Fill& fill,
                                      const std::function<void()>& beforeReplace) {
  SafeOutputFile out(plan.names.written, plan.backups, seen, &warnings);
  fill(out);
  if (beforeReplace) beforeReplace();
  if (plan.mayReplace) {
    out.commit();
  } else {
    out.commitNew();
  }
  return out.backupsKept();
}

std::vector<std::string> writeConversion(const RunPlan& plan, Conversion& conversion,
                                         Warnings& warnings,
                                         const std::function<void()>& beforeReplace) {
  SeenTarget seen = plan.seen;
  if (std::optional<FileId> over = conversion.madeOver()) {
    // The file it kept part of must be the one planned: one put in its
    // place before it was opened is not the file the run was asked to
    // rewrite.
    if (seen.known && seen.exists && !(seen.file == *over)) {
      throw Failure::changedMeanwhile(plan.names.written);
    }
    seen.file = *over;
  }
  return writePlanned(
      plan, seen, warnings, [&](SafeOutputFile& out) { conversion.writeTo(out); }, beforeReplace);
}

}  // namespace frame
