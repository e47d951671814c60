// Writing a file to disk while it is still being written (Linux): the
// ranges that a copy has finished are handed to a thread of this object's
// own, which asks the kernel to start writing them out, so that the flush
// before the replace finds little left to do and the copy never waits for
// the disk. Only hints: nothing is waited for, errors are ignored, and
// File::sync() alone says that the bytes are on disk. Where no thread can
// be started, each range is hinted by the caller itself.
//
// A kill at any point leaves the file as the copy left it: the thread
// writes nothing of its own.
#ifndef FRAME_FILES_WRITEBACK_H_
#define FRAME_FILES_WRITEBACK_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace frame {
namespace os {

class Writeback {
 public:
  // For the open file `fd`, whose bytes from `from` on are about to be
  // written.
  Writeback(int fd, std::uint64_t from);
  ~Writeback();  // stops the thread once it has hinted what was handed to it
  Writeback(const Writeback&) = delete;
  Writeback& operator=(const Writeback&) = delete;

  // The bytes of the file up to `end` are written.
  void writtenUpTo(std::uint64_t end);

 private:
  void run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t hinted_;   // hinted up to here (the thread's, or the caller's)
  std::uint64_t written_;  // written up to here
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace os
}  // namespace frame

#endif  // FRAME_FILES_WRITEBACK_H_
