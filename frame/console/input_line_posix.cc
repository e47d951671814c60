#include "frame/console/input_line.h"

namespace frame {

std::string readInputLine(Console& console) {
  std::string line;
  std::getline(console.in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace frame
