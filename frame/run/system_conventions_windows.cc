/*
 * Leaves the process unchanged and matches "/?" whole, so "/?x" fails.
 */
#include "frame/run/system_conventions.h"

namespace frame {

void prepareProcess() {}

bool isSystemHelpSwitch(const std::string& arg) { return arg == "/?"; }

}  // namespace frame
