// The CAM info file (track.ca_): the cameras of a track, as text.
//
// The file is scanned from top to bottom, and each line the scan reads is
// tested, in this order (keywords are case-sensitive substrings; columns
// count from 0):
//
//   line                                   holds                  column
//   any line with "NUMBER OF CAMERAS"      camera count           19
//   any other line with "Camera"           camera number, 1-based 7
//     camera line + 1                      skipped
//     camera line + 2 to + 10              fields 1 to 9          40
//   any other line                         skipped
//
// The skipped line and the nine value lines belong to the block whatever
// they contain: they are not tested for keywords. Cameras may stand in any
// order. A later count line replaces an earlier one; a later block for the
// same camera replaces its whole record. Places no block describes stay zero.
//
// Errors (Failure naming the line): a camera number outside 1 to 100; a
// camera count above 100 (as an unsigned 32-bit number, so a negative count
// is far too many); the file ending inside a camera block. Warnings: no count
// line (the count is 0); a camera above the count (not written); a camera
// below the count that no block describes (written as zeros); a camera
// described twice; a line that is "Camera N" but for its letter case (its
// camera is not also told as having no block); and the value-line and shift
// warnings of LayoutReader, a number at the field column outside the blocks
// included. A count line read wrongly gets its warning alone: the blocks
// that disagree with it are not told.
#ifndef QUARVEL_CAM_INFO_H_
#define QUARVEL_CAM_INFO_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/base/diagnostic.h"
#include "frame/text/line_reader.h"

namespace quarvel {

inline constexpr char kCountKeyword[] = "NUMBER OF CAMERAS";
inline constexpr char kCameraKeyword[] = "Camera";
inline constexpr std::size_t kCountColumn = 19;
inline constexpr std::size_t kNumberColumn = 7;
inline constexpr std::size_t kFieldColumn = 40;
inline constexpr std::size_t kCameraTableSize = 100;

struct CameraRecord {
  std::array<std::int32_t, 9> field{};
};

// Camera number n at place n - 1.
using CameraTable = std::array<CameraRecord, kCameraTableSize>;

struct CamInfo {
  std::int32_t cameraCount = 0;  // as read; at most kCameraTableSize after readCamInfo()
  CameraTable table{};

  std::size_t count() const { return static_cast<std::uint32_t>(cameraCount); }
};

// Scans the whole file. Throws frame::Failure on an error.
CamInfo readCamInfo(frame::LineReader& reader, frame::Warnings& warnings);

}  // namespace quarvel

#endif  // QUARVEL_CAM_INFO_H_
