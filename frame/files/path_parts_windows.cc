#include "frame/files/path_parts.h"

namespace frame {

// Windows takes '/' as well as its own '\\', and a drive's ':' ends the
// folder part of "C:track7.sc_" (the current folder of drive C).
bool isSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

char systemSeparator() { return '\\'; }

}  // namespace frame
