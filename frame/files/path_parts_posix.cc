#include "frame/files/path_parts.h"

namespace frame {

bool isSeparator(char c) { return c == '/'; }

std::size_t lengthOfName(std::string_view name) { return name.size(); }

char systemSeparator() { return '/'; }

}  // namespace frame
