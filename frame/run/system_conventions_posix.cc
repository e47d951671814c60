/*
 * Ignores SIGPIPE for the whole process and takes no argument as help.
 */
#include <csignal>

#include "frame/run/system_conventions.h"

namespace frame {

void prepareProcess() { std::signal(SIGPIPE, SIG_IGN); }

bool isSystemHelpSwitch(const std::string& /*arg*/) { return false; }

}  // namespace frame
