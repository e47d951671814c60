// A byte source for reader tests that hands out at most `chunk` bytes a
// read, as a pipe may.
#ifndef TESTS_CHUNKED_SOURCE_H_
#define TESTS_CHUNKED_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <string>

#include "frame/text/line_reader.h"

class ChunkedSource : public frame::ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t n) override {
    std::size_t got = std::min({n, chunk_, bytes_.size() - pos_});
    bytes_.copy(buffer, got, pos_);
    pos_ += got;
    return got;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

#endif  // TESTS_CHUNKED_SOURCE_H_
