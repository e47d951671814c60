// The one way a run writes a file, a conversion's and a decode's alike:
// a new file (safe_output.h) at the plan's file written, filled, then put
// in its place in one step, replacing the file there only if the plan may
// (else a new file only), the file replaced kept where the plan says.
#ifndef FRAME_RUN_PLANNED_WRITE_H_
#define FRAME_RUN_PLANNED_WRITE_H_

#include <functional>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/commit/safe_output.h"
#include "frame/run/run_plan.h"
#include "frame/run/tool.h"

namespace frame {

using Fill = std::function<void(SafeOutputFile& out)>;

// Writes the file of `plan`, filled by `fill`, held to `seen`; calls
// `beforeReplace` (when given) once it is filled, before anything is
// replaced: the run prints the warnings found meanwhile and checks
// standard output there. Returns the backups kept. A clean-up that fails is
// told in `warnings`.
std::vector<std::string> writePlanned(const RunPlan& plan, const SeenTarget& seen,
                                      Warnings& warnings, const Fill& fill,
                                      const std::function<void()>& beforeReplace = nullptr);

// The bytes of `conversion`, written so in the place of the file it was
// made over.
std::vector<std::string> writeConversion(const RunPlan& plan, Conversion& conversion,
                                         Warnings& warnings,
                                         const std::function<void()>& beforeReplace = nullptr);

}  // namespace frame

#endif  // FRAME_RUN_PLANNED_WRITE_H_
