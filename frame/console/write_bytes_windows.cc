#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "frame/console/write_bytes.h"

namespace frame {

void writeBytes(Console& console, std::string_view bytes) {
  if (&console.out == &std::cout) {
    console.out.flush();
    std::fflush(stdout);
    int mode = _setmode(_fileno(stdout), _O_BINARY);
    console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    console.out.flush();
    std::fflush(stdout);
    if (mode != -1) _setmode(_fileno(stdout), mode);
    return;
  }
  console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  console.out.flush();
}

}  // namespace frame
