// The watch that follows a build in a window of the program's own (and
// with --watch): each info file built is built again when it is saved, so
// that the loop of a modder is edit, save, and look at the window.
//
// - A save is told by the system (watch_events.h): in place (Notepad) or
//   by a new file renamed over the old one. It is built once it has ended:
//   kSettleMs after the writer's close or the rename, so that a burst of
//   writes (an editor's save in several steps) is one build. A file
//   written and still held open (a save with a pause in it) is not built
//   until it is closed, or has rested kRestMs with no write; where the
//   system tells no close (a file only looked at, on a share), a save ends
//   by that rest alone.
// - A save is built when the system told of a write to the file, or when
//   the file's stamp (file_stamp.h) is not the one its last build read: a
//   file merely closed, or told of only by a stamp seen to be the same, is
//   not built again. (A stamp alone may miss a save: FAT keeps times to 2
//   seconds.)
// - A build whose file changed while it was read has no use: the build
//   says so and writes nothing, and the file is read again once it rests.
// - A save made during a build is told after it, and built then.
// - A file deleted or renamed away is said to be gone, once, and is built
//   again when a file of its name comes back.
// - A line typed names more files (dropped into the window): each is
//   taken as a run of it alone takes it, and watched too. Enter alone ends
//   the watch.
// - Where the run offers it (the text of a decode, in a window of its own
//   on Windows), one key, kEditKey, opens the texts in the editor; the
//   watch goes on.
#ifndef FRAME_WATCH_SAVE_WATCH_H_
#define FRAME_WATCH_SAVE_WATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/files/file_stamp.h"
#include "frame/watch/watch_events.h"

namespace frame {

// After a save's end, how long the file must rest before it is built.
inline constexpr std::int64_t kSettleMs = 50;
// How long a file written without an end told must rest.
inline constexpr std::int64_t kRestMs = 2000;
// How often the files that the system may not tell of are looked at.
inline constexpr std::int64_t kLookMs = 250;
// The key that opens the texts offered in the editor (WatchCalls::edit),
// in either case.
inline constexpr char kEditKey = 'N';

// A file watched, and its stamp as the last build read it; `readAgain`:
// that read was torn, so the file is read again once it rests.
struct WatchedFile {
  std::string path;
  FileStamp built;
  bool readAgain = false;
};

// Which files are due when, from what was told of them and their stamps;
// no clock or disk of its own. Each file is at rest (nothing told since
// it was last looked at) or pending: told of at `since`, due once it has
// rested for its time.
class SaveWatch {
 public:
  // `looked`: whether file i is one to look at (WatchEvents::follow()
  // returned false), for each of `files`.
  explicit SaveWatch(std::vector<WatchedFile> files = {}, std::vector<bool> looked = {});
  void add(WatchedFile file, bool looked, std::int64_t now = 0);

  // File `file` was changed at `now`; `ended`: its writer is done;
  // `wrote`: its bytes were written (not only closed, or renamed).
  void touched(std::size_t file, std::int64_t now, bool ended, bool wrote);
  // The files to look at, looked at `now`: a stamp other than the one seen
  // before is a change whose end is not told.
  void look(std::int64_t now, const std::function<FileStamp(const std::string&)>& stamp);
  // Milliseconds from `now` until a file may be due; negative when none is
  // pending. With files to look at, at most kLookMs.
  std::int64_t untilDue(std::int64_t now) const;

  struct Due {
    std::size_t file;
    bool gone;  // no file of its name is there
  };
  // The files due at `now`, given their stamps: rested for their time,
  // not held by a writer, and stamped other than their last build read.
  std::vector<Due> due(std::int64_t now, const std::function<FileStamp(const std::string&)>& stamp,
                       const std::function<bool(const std::string&)>& beingWritten);
  // File `file` was taken as it was stamped `read`: built from it, or said
  // to be gone. It is due again when it is written, or its stamp is another.
  void taken(std::size_t file, const FileStamp& read) {
    files_[file].built = read;
    files_[file].wrote = false;
  }
  // File `file` is to be read again once it rests (its read was torn).
  void again(std::size_t file, std::int64_t now) { touched(file, now, false, true); }

  const std::string& path(std::size_t file) const { return files_[file].path; }
  // Whether it was last taken as gone.
  bool wasGone(std::size_t file) const { return !files_[file].built.exists; }
  std::size_t size() const { return files_.size(); }

 private:
  struct Entry {
    std::string path;
    FileStamp built;
    FileStamp seen;  // when last looked at
    bool looked = false;
    bool pending = false;
    bool wrote = false;  // written since it was taken
    std::int64_t since = 0;
    std::int64_t rest = 0;  // how long it must rest: kSettleMs or kRestMs
  };
  std::vector<Entry> files_;
};

// How a build of the watch ended, and the stamp of the file as it read it.
struct Rebuilt {
  enum class End { kBuilt, kFailed, kTorn };
  End end;
  FileStamp read;
};

// What the watch calls on: `rebuild` builds a file again, printing what a
// run of it prints; `typed` takes the files named by a line typed (not
// empty), printing what a run of them prints, and returns every file
// watched now, those before first in their order; `waiting` is the line
// under the report ("Watching t.sc_: each save builds it again. Press
// Enter ...") for the files watched; `say` shows text on stdout, as the
// run does. `editable` (where given) says whether kEditKey is offered now,
// as the waiting line then says; `edit` is its press: it opens the texts
// in the editor, and says so under the time of day `time`.
struct WatchCalls {
  std::function<Rebuilt(const std::string& path)> rebuild;
  std::function<std::vector<WatchedFile>(const std::string& line)> typed;
  std::function<std::string(const std::vector<WatchedFile>& files)> waiting;
  std::function<void(const std::string& text)> say;
  std::function<bool()> editable;
  std::function<void(const std::string& time)> edit;
};

// Watches `files` until Enter alone, or the window's end: prints the
// waiting line, and again under each build; a build starts with a line of
// the time and the file. `endLine`: the last line is ended when the watch
// ends (a console's prompt comes next).
void watchSaves(std::vector<WatchedFile> files, WatchEvents& events, const WatchCalls& calls,
                bool endLine);

// "Watching t.sc_: each save builds it again." (names without folders).
std::string watchingText(const std::vector<WatchedFile>& files);

}  // namespace frame

#endif  // FRAME_WATCH_SAVE_WATCH_H_
