// What the watch of saves waits on: a line typed on the console, the
// system's notices of changes in the folders of the files watched, and the
// time. The wait is one call of the system over all of them (poll() on
// Linux, WaitForMultipleObjects() on Windows): nothing wakes the program
// while nothing happens.
//
// - Linux: inotify on each folder. A writer's close of the file (or a file
//   renamed onto its name) is the end of a save.
// - Windows: ReadDirectoryChangesW on a handle of each folder, so that a
//   save by rename is seen as well as one in place. Windows tells of no
//   close: a save is taken as ended once the file can be opened with no
//   one left writing it (beingWritten()).
// - Where the system may not tell of every save (a network share, a FUSE
//   file system, whose files may be written from elsewhere), follow()
//   says so, and the watch looks at those files' stamps as well.
// - Standard input is read by this alone while the watch runs, in whole
//   lines: nothing that the run read before is held back in a buffer of
//   its own (systemConsole() reads its lines a byte at a time). On Windows
//   a console is waited on as it is; a pipe (or a file), which cannot be,
//   is read by a thread of its own, which takes the next piece only once
//   the one before is used.
// - A key offered (offerKey()) is told when it is pressed alone at a
//   console (Windows), where the keys of a line can be seen before Enter.
//
// A folder removed is looked for again, by its full path, until one of its
// name is made again; when that folder was the run's working folder, the
// run takes it again, so that a name relative to it finds the file again.
#ifndef FRAME_WATCH_WATCH_EVENTS_H_
#define FRAME_WATCH_WATCH_EVENTS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/console/console.h"

namespace frame {

class WatchEvents {
 public:
  // A change to file `file` (the number follow() was given); `ended`: the
  // writer is done with it (closed it, renamed it into place, removed it);
  // `wrote`: its bytes were written.
  struct Touch {
    std::size_t file;
    bool ended;
    bool wrote = false;
  };
  struct Woken {
    std::vector<Touch> touched;
    std::optional<std::string> line;  // a line typed and ended by Enter, without its end
    bool closed = false;              // the window is gone: the watch ends
    bool key = false;                 // the key offered was pressed
  };

  virtual ~WatchEvents() = default;
  // Tells of changes to `path` from now on, as file `file` (0, 1, ... in
  // the order of the calls). Returns false where the system may not tell
  // of every save of it: it is then to be looked at.
  virtual bool follow(std::size_t file, const std::string& path) = 0;
  // Waits at most `ms` milliseconds (a negative `ms`: without end) for a
  // line typed, a change to a file followed, or the end of the window.
  virtual Woken wait(std::int64_t ms) = 0;
  // From now on, the letter `key` (either case; 0: none) pressed alone as
  // the first key of a line is told as Woken::key, not taken as the start
  // of a line. Only a console's keys can be told so: a line that comes
  // whole (from a pipe, a stream of a test) is a line as ever.
  virtual void offerKey(char key) = 0;
  // Starts the text editor on `path` (text_editor.h), without waiting for
  // it; the failure, where it could not be started.
  virtual std::optional<Failure> edit(const std::string& path) = 0;
  // Whether `path` is held open by a writer, where only that can tell that
  // its save has not ended (Windows); false elsewhere.
  virtual bool beingWritten(const std::string& path) = 0;
  // Milliseconds from a fixed start, never going back.
  virtual std::int64_t now() = 0;
  // The local time of day, "10:42:07".
  virtual std::string timeOfDay() = 0;
};

// The system's notices and clocks, and the lines of the input of `console`.
// Input that ends (a closed pipe, /dev/null) ends a window of the
// program's own (Console::ownWindow), where no one is left to press
// Enter; elsewhere it ends nothing, and the watch goes on until the
// program is stopped (Ctrl-C). Input that is not the process's own (a
// stream of a test) is read a line at a time, as it is there.
std::unique_ptr<WatchEvents> systemEvents(Console& console);

// Splits bytes into lines as a terminal or a pipe brings them: a line ends
// at LF, at CR (a terminal in raw mode), or at CR LF; the end is not part
// of the line. Bytes of a line not ended yet wait for the next ones.
class LineSplitter {
 public:
  void add(const char* bytes, std::size_t n);
  // The next line ended, if any.
  std::optional<std::string> next();

 private:
  std::string partial_;
  std::deque<std::string> lines_;
  bool afterCr_ = false;  // an LF next ends no line: it is the CR's
};

// Whether the keys that wait at a console, which type the letters `typed`
// in their order (Enter as '\r'), are the letter `key` (either case)
// pressed alone: once, or again and again as a key held down repeats. A
// name dropped or pasted into the window comes whole, at once, so its first
// letter is never taken for the key.
bool isKeyAlone(const std::wstring& typed, char key);

// The platform's part (watch_events_linux.cc, watch_events_windows.cc):
// the notices of the folders, and the wait on them together with the
// console's input.
class FolderNotices {
 public:
  struct Got {
    std::vector<WatchEvents::Touch> touched;
    bool input = false;  // standard input can be read without waiting
    bool key = false;    // the key offered was pressed (and read)
  };
  virtual ~FolderNotices() = default;
  virtual bool follow(std::size_t file, const std::string& path) = 0;
  // Waits at most `ms` (negative: without end) for notices, and, with
  // `input`, for standard input, where the letter `key` (0: none) pressed
  // alone is told apart (WatchEvents::offerKey()).
  virtual Got wait(std::int64_t ms, bool input, char key) = 0;
  virtual bool beingWritten(const std::string& path) = 0;
  // Reads standard input once wait() said it can be: the lines it
  // completes go to `lines`. False at the end of input.
  virtual bool readInput(Console& console, LineSplitter& lines) = 0;
};
std::unique_ptr<FolderNotices> systemNotices();

}  // namespace frame

#endif  // FRAME_WATCH_WATCH_EVENTS_H_
