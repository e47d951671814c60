// CAM file -> CAM info text. Invariants: a file is decoded exactly when it
// holds its camera block, and the text of a file quarvel can rewrite gives
// the same block again (the tail stays in the file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "frame/text/line_reader.h"
#include "fuzz/fuzz_check.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  frame::Warnings warnings;
  std::string text;
  try {
    text = quarvel::decodeCam(bytes, "f.cam", warnings);
  } catch (const frame::Failure&) {
    FUZZ_CHECK(size < 4 || 4 + 36ull * frame::getFixed32(bytes.data()) > size);
    return 0;
  }
  std::uint32_t count = frame::getFixed32(bytes.data());
  std::size_t blockSize = 4 + 36 * static_cast<std::size_t>(count);
  FUZZ_CHECK(blockSize <= size);
  if (count > quarvel::kCameraTableSize) {
    FUZZ_CHECK(!warnings.list().empty());
    return 0;
  }
  frame::LineReader reader = frame::LineReader::fromText(text, "f.ca_");
  std::string block = quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings));
  FUZZ_CHECK(block + bytes.substr(blockSize) == bytes);
  return 0;
}
