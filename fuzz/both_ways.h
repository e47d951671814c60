// Reads an info text twice, with the shortcuts that the readers take for
// plain lines and the full way, and checks that both read it alike: the same
// bytes, the same warnings in the same order, the same failure.
#ifndef FUZZ_BOTH_WAYS_H_
#define FUZZ_BOTH_WAYS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/line_reader.h"
#include "fuzz/fuzz_check.h"

// `read` makes the bytes of a file from a reader of `text`, named `name`.
// True, with those bytes in `bytes`, when the text is read; false when the
// reading fails.
template <class Read>
bool readBothWays(const std::string& text, const char* name, Read read, std::string& bytes) {
  struct Reading {
    bool read = false;
    std::string bytes;
    frame::Diagnostic failure;
    std::vector<frame::Diagnostic> warnings;
  };
  auto once = [&](bool shortcuts) {
    Reading r;
    frame::LineReader reader = frame::LineReader::fromText(
        text, name,
        shortcuts ? frame::LineReader::Shortcuts::kTake : frame::LineReader::Shortcuts::kNone);
    frame::Warnings warnings;
    try {
      r.bytes = read(reader, warnings);
      r.read = true;
    } catch (const frame::Failure& f) {
      r.failure = f.where();
    }
    r.warnings = warnings.list();
    return r;
  };
  const Reading fast = once(true), full = once(false);
  FUZZ_CHECK(fast.read == full.read && fast.bytes == full.bytes);
  FUZZ_CHECK(fast.failure.line == full.failure.line &&
             fast.failure.message == full.failure.message);
  FUZZ_CHECK(fast.warnings.size() == full.warnings.size());
  for (std::size_t i = 0; i < fast.warnings.size(); ++i) {
    FUZZ_CHECK(fast.warnings[i].line == full.warnings[i].line &&
               fast.warnings[i].message == full.warnings[i].message);
  }
  bytes = fast.bytes;
  return fast.read;
}

#endif  // FUZZ_BOTH_WAYS_H_
