#include "frame/console/write_bytes.h"

namespace frame {

void writeBytes(Console& console, std::string_view bytes) {
  console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  console.out.flush();
}

}  // namespace frame
