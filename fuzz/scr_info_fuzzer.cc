// SCR info text -> SCR file. Invariants: the text reads alike with the
// shortcuts for plain lines and without; the file has the length its counts
// give, its header holds the counts read, and decoding it gives text that
// builds the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/base/diagnostic.h"
#include "frame/base/little_endian.h"
#include "frame/text/line_reader.h"
#include "fuzz/both_ways.h"
#include "fuzz/fuzz_check.h"
#include "ostrel/scr_decode.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

namespace {

bool build(const std::string& text, std::string& bytes, ostrel::ScrInfo& info) {
  return readBothWays(
      text, "f.sc_",
      [&](frame::LineReader& reader, frame::Warnings& warnings) {
        info = ostrel::readScrInfo(reader, warnings);
        return ostrel::encodeScr(info);
      },
      bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  ostrel::ScrInfo info;
  if (!build(text, bytes, info)) return 0;

  std::uint64_t n1 = static_cast<std::uint32_t>(info.entryCount[0]);
  std::uint64_t n2 = static_cast<std::uint32_t>(info.entryCount[1]);
  FUZZ_CHECK(n1 + n2 <= ostrel::kViewTableSize);
  FUZZ_CHECK(bytes.size() == (info.twoViews() ? 12 + 16 * (n1 + n2) : 8 + 16 * n1));
  FUZZ_CHECK(frame::getFixed32(bytes.data()) == static_cast<std::uint32_t>(info.viewCount));
  FUZZ_CHECK(frame::getFixed32(bytes.data() + 4) == n1);
  if (info.twoViews()) FUZZ_CHECK(frame::getFixed32(bytes.data() + 8) == n2);

  frame::Warnings warnings;
  std::string decoded = ostrel::decodeScr(bytes, "f.scr", warnings);
  std::string again;
  ostrel::ScrInfo info2;
  FUZZ_CHECK(build(decoded, again, info2));
  FUZZ_CHECK(again == bytes);
  return 0;
}
