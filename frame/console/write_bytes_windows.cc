/*
 * Puts stdout in binary mode for one write, then restores the mode it had.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "frame/console/write_bytes.h"

namespace frame {

void writeBytes(Console& console, std::string_view bytes) {
  if (&console.out == &standardOutput()) {
    console.out.flush();
    int mode = _setmode(_fileno(stdout), _O_BINARY);
    console.out << bytes;
    // Flushed before the mode goes back, or bytes still held would go out in text mode.
    console.out.flush();
    if (mode != -1) _setmode(_fileno(stdout), mode);
    return;
  }
  console.out << bytes;
  console.out.flush();
}

}  // namespace frame
