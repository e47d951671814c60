// The floor of a durable replace, as a program of its own: the least that
// any program that replaces a file so that a power cut leaves the old file
// or the new one, never neither, can do. It reads the new bytes (from
// FROM), writes them to a new file beside TARGET, flushes it, renames it
// over TARGET and flushes the folder, so that the rename lasts. No backup,
// no check, no message. Linked statically, as the programs are, so that
// both start alike; the benchmark runs it in pairs with each program.
//
//   oq_floor FROM TARGET
//
// Exit status 0, or 1 when a step fails (said on stderr).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: oq_floor FROM TARGET\n", stderr);
    return 2;
  }
  static char bytes[1 << 20];
  int from = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (from < 0) return fail(argv[1]);
  ssize_t size = ::read(from, bytes, sizeof bytes);
  ::close(from);
  if (size < 0) return fail(argv[1]);
  const std::string target = argv[2];
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string temporary = folder + "/.floor.tmp";
  int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return fail(temporary.c_str());
  if (::write(out, bytes, static_cast<std::size_t>(size)) != size) return fail("write");
  if (::fsync(out) != 0) return fail("fsync");
  if (::close(out) != 0) return fail("close");
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("rename");
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return fail(folder.c_str());
  ::close(dir);
  return 0;
}
