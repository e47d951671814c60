#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <utility>

#include "frame/console/console.h"
#include "frame/console/descriptor_write.h"
#include "frame/console/letter_buffer.h"

namespace frame {

Console systemConsole() {
  // A standard stream that was closed (`>&-`) would be the descriptor the
  // next file opened gets: the banner would land in the new file. Hold its
  // place with /dev/null opened the other way, so that writing to a closed
  // stdout still fails, as it should, and no file takes its number.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
  // Standard output and error write through writeAll(), as files are
  // written: a write a signal interrupts is made again, not a failed run.
  // The buffers are never freed: the streams are flushed at exit, after
  // every static object is gone.
  static bool retried = false;
  if (!retried) {
    retried = true;
    for (auto [stream, fd] : {std::pair<std::ostream*, int>{&std::cout, STDOUT_FILENO},
                              std::pair<std::ostream*, int>{&std::cerr, STDERR_FILENO}}) {
      stream->flush();
      stream->rdbuf(new LetterBuffer(
          [fd = fd](std::string_view text) {
            return writeAll(fd, text, [](int to, const char* data, std::size_t size) {
              return static_cast<long>(::write(to, data, size));
            });
          },
          LetterBuffer::Hold::kNothing));
    }
  }
  // Standard input is read a byte at a time, so that a line read here
  // leaves what follows it (a second line of a pipe) where the watch of
  // saves reads it (watch_events.h): one reader, not two buffers.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  bool terminal = ::isatty(STDOUT_FILENO) == 1;
  bool alone = false;  // a terminal window outlives the programs it runs
  std::size_t errWidth = 0;
  winsize size{};
  // An editor that runs a build on a terminal of its own says so with
  // TERM=dumb (Emacs' compile): it reads one message per line, as scripts do.
  const char* term = std::getenv("TERM");
  bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (!dumb && ::isatty(STDERR_FILENO) == 1 && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
    errWidth = size.ws_col;
  }
  return Console{std::cin, std::cout, std::cerr, terminal, alone, errWidth};
}

}  // namespace frame
