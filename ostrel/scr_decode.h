// The way back: an SCR file turned into SCR info text from which ostrel
// builds the same bytes again.
//
// The text follows the layout of scr_info.h, with labels in the lines that
// the layout skips (view and entry numbers) and in front of every value
// column (field numbers: the fields have no known meaning). Every line is
// shorter than 79 characters and ends in CR LF (frame::kLineEnd), and only
// the header holds the keyword.
#ifndef OSTREL_SCR_DECODE_H_
#define OSTREL_SCR_DECODE_H_

#include <memory>
#include <string>
#include <string_view>

#include "frame/base/diagnostic.h"
#include "frame/run/tool.h"

namespace ostrel {

// Decodes the whole SCR file `bytes`, named `name` in diagnostics. Throws
// frame::Failure when the length is not that of its counts (8 + 16 * N1 with
// one view, 12 + 16 * (N1 + N2) with two). A file with more entries than
// ostrel builds decodes with a warning.
std::string decodeScr(std::string_view bytes, const std::string& name, frame::Warnings& warnings);

// Opens the SCR file `path` to be decoded as decodeScr() decodes it, a
// window at a time; its length is checked against its counts before the
// entries are read. A file whose length changes while it is read is an
// error (frame/binary_reader.h).
std::unique_ptr<frame::Decoding> openScrDecoding(const std::string& path,
                                                 frame::Warnings& warnings);

// The same, all of its text at once.
std::string decodeScrFile(const std::string& path, frame::Warnings& warnings);

}  // namespace ostrel

#endif  // OSTREL_SCR_DECODE_H_
