#include <unistd.h>

#include <cerrno>

#include "frame/commit/safe_output_platform.h"

namespace frame {
namespace output {

int folderRefusal(const std::string& shown) {
  return ::access(shown.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

const char* readOnlyAdvice() { return "make it writable (chmod u+w) if it should be"; }

// A file open in another program is replaced all the same: the program
// keeps the old one.
void waitUntilFree(const std::string&, const std::string&) {}

}  // namespace output
}  // namespace frame
