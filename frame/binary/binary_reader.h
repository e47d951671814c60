// A binary file read against the length it had when it was opened, as both
// decoders and the CAM rewrite read theirs: the length of an SCR or CAM file
// is part of its format (its counts must fit it), so it is taken once, and
// every read after that must agree with it.
//
// The steps:
// 1. open() opens the file, takes its size, and reads its front: its first
//    N bytes, or all of it when it is shorter;
// 2. the caller checks the front against the size (do the counts fit?);
// 3. readTo() reads on, as far as the caller needs;
// 4. checkEnd() checks that the file still ends where its size said.
// A file that turns out shorter or longer than its size at any step is the
// error of frame::changedWhileRead() ("changed while it was read"): someone
// writes it, and what was read may be half old and half new. bytes() only
// ever holds bytes that were read from the file.
#ifndef FRAME_BINARY_BINARY_READER_H_
#define FRAME_BINARY_BINARY_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "frame/files/os_file.h"

namespace frame {

class BinaryReader {
 public:
  // Opens the regular file `path`, takes its size, and reads its first
  // `frontBytes` bytes. Throws Failure when it cannot be opened or read, and
  // the error of changedWhileRead() when the bytes read are not the size's
  // first `frontBytes` (the file grew or shrank since its size was taken).
  static BinaryReader open(const std::string& path, std::size_t frontBytes);

  // The size, as taken when the file was opened.
  std::uint64_t size() const { return size_; }
  const std::string& path() const { return file_.path(); }

  // The bytes read so far, from the start of the file.
  std::string_view bytes() const { return bytes_; }

  // Reads on until bytes() holds the first `length` bytes of the file
  // (nothing when it does already). `length` is at most size(): the caller
  // has checked the front. Throws the error of changedWhileRead() when the
  // file ends before.
  void readTo(std::uint64_t length);

  // Checks that the file still ends at size(): its last byte is there and
  // nothing follows it. Throws the error of changedWhileRead() otherwise. A
  // read to the end, or a copy of the rest through handle(), finds a file
  // that shrank; only this check finds one that grew, and it finds either
  // without reading what lies between.
  void checkEnd();

  // The open file, for a copy of the part that is not read into bytes()
  // (File::copyFrom). Where the copy leaves the file's position does not
  // matter to the reads above.
  File& handle() { return file_; }

  // Closes the file, reporting a failure of the close itself.
  void close() { file_.close(); }

 private:
  BinaryReader(File file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  File file_;
  std::uint64_t size_ = 0;
  std::string bytes_;
};

// True when `bytes` (the start of a file) look like text rather than binary
// numbers: mostly ASCII, and no NUL or other control byte but tab, CR, LF,
// FF and Ctrl-Z. For the hint that an info file was given to a decode.
bool looksLikeText(std::string_view bytes);

}  // namespace frame

#endif  // FRAME_BINARY_BINARY_READER_H_
