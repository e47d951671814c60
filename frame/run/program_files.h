// The files of the two programs, each once: what each reads and writes,
// for its own profile and for the other's, which refuses a file of the
// other program by naming it.
#ifndef FRAME_RUN_PROGRAM_FILES_H_
#define FRAME_RUN_PROGRAM_FILES_H_

#include "frame/run/tool_profile.h"

namespace frame {

inline constexpr ProgramFiles kOstrelFiles{
    "ostrel", FileKind{Extension{".sc_"}, KindName{"an", "SCR info file"}},
    FileKind{Extension{".scr"}, KindName{"an", "SCR file"}}};

inline constexpr ProgramFiles kQuarvelFiles{
    "quarvel", FileKind{Extension{".ca_"}, KindName{"a", "CAM info file"}},
    FileKind{Extension{".cam"}, KindName{"a", "CAM file"}}};

}  // namespace frame

#endif  // FRAME_RUN_PROGRAM_FILES_H_
