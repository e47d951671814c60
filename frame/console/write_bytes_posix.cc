/*
 * Flushes right after writing, so that a failure shows on return.
 */
#include "frame/console/write_bytes.h"

namespace frame {

void writeBytes(Console& console, std::string_view bytes) {
  console.out << bytes;
  console.out.flush();
}

}  // namespace frame
