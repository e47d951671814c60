// Quarvel: rewrites a track's CAM file (track.cam) with the cameras of its
// CAM info file (track.ca_), keeping the old file's tail. The layouts are
// described in cam_info.h and cam_file.h.
#ifndef QUARVEL_QUARVEL_TOOL_H_
#define QUARVEL_QUARVEL_TOOL_H_

#include <memory>

#include "frame/base/diagnostic.h"
#include "frame/run/tool.h"

namespace quarvel {

const frame::ToolProfile& profile();

// The program: profile(), the conversion below, and the decoder.
const frame::Tool& tool();

// The conversion: the CAM file plan.target() (the plan found it) is opened
// and checked, and the info file plan.names.read read, before anything is
// written. writeTo() writes the new file in full, the tail copied from the
// old file in blocks, for the frame to put in its place in one step; on any
// failure the old file stays as it was.
std::unique_ptr<frame::Conversion> convertCam(const frame::RunPlan& plan,
                                              frame::Warnings& warnings);

}  // namespace quarvel

#endif  // QUARVEL_QUARVEL_TOOL_H_
