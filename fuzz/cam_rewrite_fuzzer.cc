// CAM info text and an old CAM file -> the rewritten CAM file, by quarvel's
// own rewrite on real files. The input is split in two: its first two bytes
// give the length of the old CAM file, which follows them; the rest is the
// info text. Invariants: the rewrite succeeds exactly when the old file and
// the text are valid; the new file is the new count and records followed by
// the old tail, byte for byte; a failed rewrite leaves the old file as it
// was; the decoded text rewrites the same block; and each text reads alike
// with the shortcuts for plain lines and without.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "frame/run/planned_write.h"
#include "frame/run/run_frame.h"
#include "frame/text/line_reader.h"
#include "fuzz/both_ways.h"
#include "fuzz/fuzz_check.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"
#include "quarvel/quarvel_tool.h"

namespace {

// The camera block that `text` makes, read alike with the shortcuts for
// plain lines and without.
bool block(const std::string& text, std::string& bytes) {
  return readBothWays(
      text, "f.ca_",
      [](frame::LineReader& reader, frame::Warnings& warnings) {
        return quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings));
      },
      bytes);
}

// A folder of our own for the files of each input, made once and removed
// when the run ends.
std::string folderPath;

void removeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(folderPath), ignored);
}

const std::string& folder() {
  if (folderPath.empty()) {
    namespace fs = std::filesystem;
    fs::path base =
        fs::temp_directory_path() / ("cam-rewrite-fuzz-" + std::to_string(std::random_device()()));
    fs::create_directories(base);
    folderPath = base.u8string() + "/";
    std::atexit(removeFolder);
  }
  return folderPath;
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// quarvel's rewrite itself, on real files: true when it wrote the CAM file.
bool rewrite(const std::string& old, const std::string& text, std::string& result) {
  const std::string cam = folder() + "f.cam", info = folder() + "f.ca_";
  put(cam, old);
  put(info, text);
  frame::Warnings warnings;
  try {
    frame::Command command;
    command.backup = false;  // the fuzzer's folder would fill with them
    frame::RunPlan plan = frame::planRun(quarvel::profile(), command, info, warnings);
    frame::writeConversion(plan, *quarvel::convertCam(plan, warnings), warnings);
  } catch (const frame::Failure&) {
    FUZZ_CHECK(get(cam) == old);  // a failed rewrite leaves the old file as it was
    return false;
  }
  result = get(cam);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t split = std::min<std::size_t>(data[0] | (std::size_t{data[1]} << 8), size - 2);
  std::string old(reinterpret_cast<const char*>(data) + 2, split);
  std::string text(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);

  std::string rewritten;
  bool wrote = rewrite(old, text, rewritten);
  quarvel::OldCamBlock oldBlock;
  try {
    oldBlock = quarvel::checkOldCam("f.cam", std::string_view(old).substr(0, 4), old.size());
  } catch (const frame::Failure&) {
    FUZZ_CHECK(!wrote);
    FUZZ_CHECK(old.size() < 4 || 4 + 36ull * frame::getFixed32(old.data()) > old.size());
    return 0;
  }
  std::string newBlock;
  bool parsed = block(text, newBlock);
  FUZZ_CHECK(wrote == parsed);
  if (!parsed) return 0;

  // The rewritten file is the new block followed by the old file's tail.
  std::string tail = old.substr(static_cast<std::size_t>(oldBlock.tailOffset));
  FUZZ_CHECK(rewritten == newBlock + tail);
  std::uint32_t count = frame::getFixed32(rewritten.data());
  FUZZ_CHECK(count <= quarvel::kCameraTableSize);
  FUZZ_CHECK(rewritten.size() == 4 + 36ull * count + tail.size());

  frame::Warnings warnings;
  std::string again;
  FUZZ_CHECK(block(quarvel::decodeCam(rewritten, "f.cam", warnings), again));
  FUZZ_CHECK(again == newBlock);
  return 0;
}
