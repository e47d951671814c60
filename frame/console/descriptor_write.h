// Writing to a descriptor as the file layer does: nothing lost to a signal.
#ifndef FRAME_CONSOLE_DESCRIPTOR_WRITE_H_
#define FRAME_CONSOLE_DESCRIPTOR_WRITE_H_

#include <cstddef>
#include <functional>
#include <string_view>

namespace frame {

// The write(2) of the system, or a test's: bytes written, or -1 with errno.
using WriteCall = std::function<long(int fd, const char* data, std::size_t size)>;

// Writes all of `bytes` to descriptor `fd` through `call`: a write that a
// signal interrupts before it writes anything (EINTR) is made again, and
// one that writes a part goes on with the rest. False when a write fails
// (errno says why; a closed pipe, a full disk) or writes nothing.
bool writeAll(int fd, std::string_view bytes, const WriteCall& call);

}  // namespace frame

#endif  // FRAME_CONSOLE_DESCRIPTOR_WRITE_H_
