// The way back: the camera block of a CAM file turned into CAM info text.
// quarvel, run on that text beside the same CAM file, rewrites it into the
// same bytes (the tail stays where it is, in the CAM file).
//
// The text follows the layout of cam_info.h: the count line, then one block
// per camera in camera order, with labels in the skipped lines and in front
// of every value column (field numbers: the fields have no known meaning).
// Every line is shorter than 79 characters and ends in CR LF
// (frame::kLineEnd), and no line outside a block holds a keyword it should
// not.
#ifndef QUARVEL_CAM_DECODE_H_
#define QUARVEL_CAM_DECODE_H_

#include <memory>
#include <string>
#include <string_view>

#include "frame/base/diagnostic.h"
#include "frame/run/tool.h"

namespace quarvel {

// Decodes the camera block at the front of `bytes`, which hold the CAM file
// named `name` from its start: all of it, or at least its camera block.
// Throws frame::Failure when `bytes` are shorter than 4 or than the block. A
// file with more cameras than quarvel rewrites decodes with a warning.
std::string decodeCam(std::string_view bytes, const std::string& name, frame::Warnings& warnings);

// Opens the CAM file `path` to be decoded as decodeCam() decodes it, its
// camera block (not its tail) read a window at a time. A file whose length
// changes while it is read is an error, even when the change lies in the
// tail (frame/binary_reader.h).
std::unique_ptr<frame::Decoding> openCamDecoding(const std::string& path,
                                                 frame::Warnings& warnings);

// The same, all of its text at once.
std::string decodeCamFile(const std::string& path, frame::Warnings& warnings);

}  // namespace quarvel

#endif  // QUARVEL_CAM_DECODE_H_
