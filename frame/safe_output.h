// An output file that replaces its target in one step, or not at all.
//
// The new contents go to a temporary file beside the target (same folder, so
// the final move never crosses file systems). commit() flushes it to disk,
// closes it and moves it over the target in one step. Until then a file of
// the target's name is untouched; if anything fails, or the object is
// destroyed without commit(), the temporary file is removed and the target is
// left exactly as it was.
//
// The result is an ordinary file with the mode of any newly created file
// (0666 less the umask on POSIX).
#ifndef FRAME_SAFE_OUTPUT_H_
#define FRAME_SAFE_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/os_file.h"

namespace frame {

class SafeOutputFile {
 public:
  // Creates the temporary file; throws Failure naming `target` if it cannot.
  explicit SafeOutputFile(std::string target);
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;
  ~SafeOutputFile();

  void write(std::string_view bytes);
  // Appends `length` bytes of `source` from `offset` on (see File::copyFrom).
  void copyFrom(File& source, std::uint64_t offset, std::uint64_t length);
  // Flush, close, replace the target. Throws Failure (and cleans up) on error.
  void commit();
  // The same, but only if no file of the target's name exists by then: one
  // that does is left alone, and the commit fails saying so.
  void commitNew();

  const std::string& target() const { return target_; }

 private:
  template <class Step>
  void asTarget(Step step);
  void finish(bool replace);

  std::string target_;
  std::string temp_;
  File file_;
  bool committed_ = false;
};

}  // namespace frame

#endif  // FRAME_SAFE_OUTPUT_H_
