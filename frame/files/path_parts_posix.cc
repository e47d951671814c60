#include "frame/files/path_parts.h"

namespace frame {

bool isSeparator(char c) { return c == '/'; }

char systemSeparator() { return '/'; }

}  // namespace frame
