// The command-line arguments of the process.
#ifndef FRAME_CONSOLE_COMMAND_LINE_H_
#define FRAME_CONSOLE_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace frame {

// The command-line arguments without the program name, as UTF-8. On
// Windows they are read from the wide command line; an argument that is no
// valid UTF-16 throws Failure.
std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace frame

#endif  // FRAME_CONSOLE_COMMAND_LINE_H_
