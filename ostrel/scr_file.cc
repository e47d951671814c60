#include "ostrel/scr_file.h"

#include "frame/little_endian.h"

namespace ostrel {

std::string encodeScr(const ScrInfo& info) {
  std::string out;
  out.reserve(12 + 16 * info.entries());
  frame::putFixed32(out, info.viewCount);
  frame::putFixed32(out, info.entryCount[0]);
  if (info.twoViews()) frame::putFixed32(out, info.entryCount[1]);
  for (std::size_t i = 0; i < info.entries(); ++i) {
    for (std::int32_t field : info.table[i].field) frame::putFixed32(out, field);
  }
  return out;
}

}  // namespace ostrel
