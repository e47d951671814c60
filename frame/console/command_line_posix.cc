/*
 * Copies the arguments from index 1 on; argc 1 gives an empty list.
 */
#include "frame/console/command_line.h"

namespace frame {

std::vector<std::string> commandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace frame
