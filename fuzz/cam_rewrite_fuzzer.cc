// CAM info text and an old CAM file -> the rewritten CAM file. The input is
// split in two: its first two bytes give the length of the old CAM file,
// which follows them; the rest is the info text. Invariants: the new file is
// the new count and records followed by the old tail, byte for byte; and its
// decoded text rewrites the same block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/diagnostic.h"
#include "frame/line_reader.h"
#include "frame/little_endian.h"
#include "fuzz/fuzz_check.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

namespace {

bool block(const std::string& text, std::string& bytes) {
  frame::Warnings warnings;
  frame::LineReader reader = frame::LineReader::fromText(text, "f.ca_");
  try {
    bytes = quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings));
  } catch (const frame::Failure&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t split = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  std::string old(reinterpret_cast<const char*>(data) + 2, split);
  std::string text(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);

  quarvel::OldCamBlock oldBlock;
  try {
    oldBlock = quarvel::checkOldCam("f.cam", std::string_view(old).substr(0, 4), old.size());
  } catch (const frame::Failure&) {
    FUZZ_CHECK(old.size() < 4 || 4 + 36ull * frame::getFixed32(old.data()) > old.size());
    return 0;
  }
  std::string newBlock;
  if (!block(text, newBlock)) return 0;
  std::string tail = old.substr(static_cast<std::size_t>(oldBlock.tailOffset));
  std::string rewritten = newBlock + tail;

  std::uint32_t count = frame::getFixed32(rewritten.data());
  FUZZ_CHECK(count <= quarvel::kCameraTableSize);
  FUZZ_CHECK(rewritten.size() == 4 + 36ull * count + tail.size());
  FUZZ_CHECK(rewritten.compare(rewritten.size() - tail.size(), tail.size(), tail) == 0);

  frame::Warnings warnings;
  std::string again;
  FUZZ_CHECK(block(quarvel::decodeCam(rewritten, "f.cam", warnings), again));
  FUZZ_CHECK(again == newBlock);
  return 0;
}
