#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "frame/watch/watch_clock.h"

namespace frame {

bool enterOnStdin(int ms, bool& open) {
  if (!open) {
    ::poll(nullptr, 0, ms);
    return false;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, ms) <= 0) return false;  // the time is up, or a signal came
  char buffer[256];
  ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) {
    open = false;  // the end of input
    return false;
  }
  return std::memchr(buffer, '\n', static_cast<std::size_t>(got)) != nullptr ||
         std::memchr(buffer, '\r', static_cast<std::size_t>(got)) != nullptr;
}

}  // namespace frame
