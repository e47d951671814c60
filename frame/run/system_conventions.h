// What the system a program runs on expects of it, apart from files and
// the console: the one place where a run's start differs by system.
// Stateless; prepareProcess() changes the process for the rest of its life.
#ifndef FRAME_RUN_SYSTEM_CONVENTIONS_H_
#define FRAME_RUN_SYSTEM_CONVENTIONS_H_

#include <string>

namespace frame {

// Sets the process up before a run. POSIX: a write to a closed pipe fails
// (EPIPE) and is reported as any failed write, instead of killing the
// program by SIGPIPE in the middle of a run. Windows: nothing to do.
void prepareProcess();

// True for the system's own way to ask a program for its help, beside
// --help and -h: "/?" on Windows; nothing on POSIX, where "/?" is a path.
bool isSystemHelpSwitch(const std::string& arg);

}  // namespace frame

#endif  // FRAME_RUN_SYSTEM_CONVENTIONS_H_
