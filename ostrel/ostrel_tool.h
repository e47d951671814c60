// Ostrel: builds a track's SCR file (track.scr) from its SCR info file
// (track.sc_). The layouts are described in scr_info.h and scr_file.h.
#ifndef OSTREL_OSTREL_TOOL_H_
#define OSTREL_OSTREL_TOOL_H_

#include <memory>

#include "frame/diagnostic.h"
#include "frame/run_frame.h"

namespace ostrel {

const frame::ToolProfile& profile();

// The program: profile(), the conversion below, and the decoder.
const frame::Tool& tool();

// The conversion: reads names.infoPath whole and encodes the SCR file; its
// write() replaces the SCR file in one step (an existing one in other letter
// case keeps its own name). Throws when the info file has an error.
std::unique_ptr<frame::Conversion> convertScr(frame::RunNames& names, frame::Warnings& warnings);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_TOOL_H_
