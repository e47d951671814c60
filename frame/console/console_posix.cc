#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "frame/console/console.h"
#include "frame/console/descriptor_write.h"

namespace frame {
namespace {

// Standard output and error write through writeAll(), as files are
// written: a write a signal interrupts is made again, not a failed run.
OutStream::Write descriptorWrite(int fd) {
  return [fd](std::string_view bytes) {
    return writeAll(fd, bytes, [](int to, const char* data, std::size_t size) {
      return static_cast<long>(::write(to, data, size));
    });
  };
}

OutStream& standardError() {
  static OutStream err(descriptorWrite(STDERR_FILENO));
  return err;
}

// Standard input, read a byte at a time, so that a line read here leaves
// what follows it (a second line of a pipe) where the watch of saves reads
// it (watch_events.h): one reader, not two buffers.
class DescriptorIn : public InStream {
  std::optional<char> readByte() override {
    char c;
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return std::nullopt;
    return c;
  }
};

}  // namespace

InStream& standardInput() {
  static DescriptorIn in;
  return in;
}

OutStream& standardOutput() {
  static OutStream out(descriptorWrite(STDOUT_FILENO));
  return out;
}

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
  return Console{standardInput(), standardOutput(), standardError(), terminal, alone, errWidth};
}

}  // namespace frame
