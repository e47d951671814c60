// The CAM file (track.cam), as far as quarvel reads and writes it.
//
// Every number is a 32-bit little-endian integer.
//
//   offset           length             holds
//   0                4                  camera count
//   4                36 * count         camera records, camera 1 first
//   4 + 36 * count   to the end         tail: the rest of the file, carried
//                                       over byte for byte
//
// A record is its fields 1 to 9, four bytes each, in the order of their lines
// in the CAM info file. Nothing else of the file is understood here: the new
// file is the new count and records followed by the old file's tail.
#ifndef QUARVEL_CAM_FILE_H_
#define QUARVEL_CAM_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/binary/binary_reader.h"
#include "quarvel/cam_info.h"

namespace quarvel {

inline constexpr std::uint64_t kRecordBytes = 36;

// The camera block of an old CAM file.
struct OldCamBlock {
  std::uint32_t cameraCount = 0;
  std::uint64_t tailOffset = 0;  // 4 + 36 * cameraCount
};

// Checks the front of the old CAM file `path`, `size` bytes long, whose
// first bytes are `front` (4 of them, or all the file has when it is
// shorter). Throws frame::Failure naming `path` when the file is shorter than
// 4 bytes or its camera block reaches past its end.
OldCamBlock checkOldCam(const std::string& path, std::string_view front, std::uint64_t size);

// An old CAM file, open, checked, and read up to its camera count. Its size
// is file.size(), taken once when it was opened: a file that turns out
// shorter or longer than that while it is read is an error ("changed while it
// was read"); file.checkEnd() checks the end once the file has been read or
// its tail copied.
struct OldCamFile {
  frame::BinaryReader file;
  OldCamBlock block;
};

// Opens the CAM file `path` and checks its front with checkOldCam().
OldCamFile openOldCam(const std::string& path);

// The new camera count and records: 4 + 36 * count bytes.
std::string encodeCameraBlock(const CamInfo& info);

}  // namespace quarvel

#endif  // QUARVEL_CAM_FILE_H_
