/*
 * Takes the line's bytes as they come, with no conversion of encoding.
 */
#include "frame/console/input_line.h"

namespace frame {

std::string readInputLine(Console& console) { return readLine(console.in); }

}  // namespace frame
