// SCR file -> SCR info text. Invariants: a file is decoded exactly when its
// length is that of its counts, and the text of a file ostrel can build
// builds the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "frame/text/line_reader.h"
#include "fuzz/fuzz_check.h"
#include "ostrel/scr_decode.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  frame::Warnings warnings;
  std::string text;
  try {
    text = ostrel::decodeScr(bytes, "f.scr", warnings);
  } catch (const frame::Failure&) {
    return 0;
  }
  FUZZ_CHECK(size >= 8);
  bool two = frame::getFixed32(bytes.data()) >= 2;
  std::uint64_t n1 = frame::getFixed32(bytes.data() + 4);
  std::uint64_t n2 = two ? frame::getFixed32(bytes.data() + 8) : 0;
  FUZZ_CHECK(size == (two ? 12 + 16 * (n1 + n2) : 8 + 16 * n1));
  if (n1 + n2 > ostrel::kViewTableSize) {
    FUZZ_CHECK(!warnings.list().empty());
    return 0;
  }
  frame::LineReader reader = frame::LineReader::fromText(text, "f.sc_");
  FUZZ_CHECK(ostrel::encodeScr(ostrel::readScrInfo(reader, warnings)) == bytes);
  return 0;
}
