// Decoded text written to standard output byte for byte (`-o -`).
#ifndef FRAME_CONSOLE_WRITE_BYTES_H_
#define FRAME_CONSOLE_WRITE_BYTES_H_

#include <string_view>

#include "frame/console/console.h"

namespace frame {

// Writes `bytes` to the console's output exactly as they are, and flushes
// it; a failure shows in the stream's state. Windows opens stdout in text
// mode, which would turn the CR LF of decoded text into CR CR LF; this
// writes it in binary mode.
void writeBytes(Console& console, std::string_view bytes);

}  // namespace frame

#endif  // FRAME_CONSOLE_WRITE_BYTES_H_
