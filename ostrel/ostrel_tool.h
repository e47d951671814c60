// Ostrel: builds a track's SCR file (track.scr) from its SCR info file
// (track.sc_). The layouts are described in scr_info.h and scr_file.h.
#ifndef OSTREL_OSTREL_TOOL_H_
#define OSTREL_OSTREL_TOOL_H_

#include <memory>

#include "frame/base/diagnostic.h"
#include "frame/run/tool.h"

namespace ostrel {

const frame::ToolProfile& profile();

// The program: profile(), the conversion below, and the decoder.
const frame::Tool& tool();

// The conversion: reads the info file plan.names.read whole and encodes the
// SCR file, for the frame to write in the place of plan.target(). Throws
// when the info file has an error.
std::unique_ptr<frame::Conversion> convertScr(const frame::RunPlan& plan,
                                              frame::Warnings& warnings);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_TOOL_H_
