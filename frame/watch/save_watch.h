// The watch that follows a build in a window of the program's own (and
// with --watch): the info files built are looked at a few times a second,
// and each one saved, then left alone for a moment, is built again, so that
// the loop of a modder is edit, save, and look at the window.
//
// - A save is seen by the file's stamp (file_stamp.h): in place (Notepad)
//   or by a new file renamed over the old one. A file is built again only
//   once its stamp has rested for kRestMs: an editor that writes in pieces
//   is built once, from the whole.
// - A build whose file changed while it was read has no use: the build
//   says so and writes nothing, and the file is read again once it rests.
// - A save made during a build is seen after it, and built then.
// - A file deleted or renamed away is said to be gone, once, and is built
//   again when a file of its name comes back.
// - Enter ends the watch.
#ifndef FRAME_WATCH_SAVE_WATCH_H_
#define FRAME_WATCH_SAVE_WATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/files/file_stamp.h"
#include "frame/watch/watch_clock.h"

namespace frame {

// How often the files are looked at, and how long a save must rest.
inline constexpr int kLookMs = 200;
inline constexpr std::int64_t kRestMs = 400;

// A file watched, and its stamp as the last build read it.
struct WatchedFile {
  std::string path;
  FileStamp built;
};

// Which files are due, from their stamps over time; no clock or disk of
// its own.
class SaveWatch {
 public:
  explicit SaveWatch(std::vector<WatchedFile> files);

  struct Due {
    std::size_t file;
    bool gone;  // no file of its name is there
  };
  // The files due at `now` (milliseconds), given their stamps now.
  std::vector<Due> look(std::int64_t now,
                        const std::function<FileStamp(const std::string&)>& stamp);
  // File `file` was taken as it was stamped `read`: built from it, or said
  // to be gone. It is due again when its stamp is another.
  void taken(std::size_t file, const FileStamp& read) { files_[file].built = read; }

  const std::string& path(std::size_t file) const { return files_[file].path; }
  // Whether it was last taken as gone.
  bool wasGone(std::size_t file) const { return !files_[file].built.exists; }
  std::size_t size() const { return files_.size(); }

 private:
  struct Entry {
    std::string path;
    FileStamp built;
    FileStamp seen;  // when last looked at
    std::int64_t since = 0;
  };
  std::vector<Entry> files_;
};

// How a build of the watch ended, and the stamp of the file as it read it.
struct Rebuilt {
  enum class End { kBuilt, kFailed, kTorn };
  End end;
  FileStamp read;
};

// Builds `path` again, printing what a run of it prints.
using Rebuild = std::function<Rebuilt(const std::string& path)>;

// Watches `files` until Enter: prints `waiting` under the report
// ("Watching t.sc_: each save builds it again. Press Enter ..."), and again
// under each build; a build starts with a line of the time and the file.
// `endLine`: the last line is ended when the watch ends (a console's
// prompt comes next).
// `say` shows text on stdout, as the run does.
using Say = std::function<void(const std::string& text)>;
void watchSaves(const std::vector<WatchedFile>& files, WatchClock& clock, const Rebuild& rebuild,
                const Say& say, const std::string& waiting, bool endLine);

// "Watching t.sc_: each save builds it again." (names without folders).
std::string watchingText(const std::vector<WatchedFile>& files);

}  // namespace frame

#endif  // FRAME_WATCH_SAVE_WATCH_H_
