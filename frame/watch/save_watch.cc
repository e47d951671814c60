#include "frame/watch/save_watch.h"

#include <utility>

#include "frame/base/diagnostic.h"
#include "frame/files/path_parts.h"

namespace frame {

SaveWatch::SaveWatch(std::vector<WatchedFile> files) {
  for (WatchedFile& f : files) files_.push_back({std::move(f.path), f.built, f.built, 0});
}

std::vector<SaveWatch::Due> SaveWatch::look(
    std::int64_t now, const std::function<FileStamp(const std::string&)>& stamp) {
  std::vector<Due> due;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    Entry& e = files_[i];
    FileStamp s = stamp(e.path);
    if (s != e.seen) {  // moving: wait until it rests
      e.seen = s;
      e.since = now;
      continue;
    }
    if (s != e.built && now - e.since >= kRestMs) due.push_back({i, !s.exists});
  }
  return due;
}

std::string watchingText(const std::vector<WatchedFile>& files) {
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const WatchedFile& f : files) names.push_back(printable(nameOf(f.path)));
  return "Watching " + listText(names) + ": each save builds " +
         (files.size() == 1 ? "it" : "the file saved") + " again.";
}

void watchSaves(const std::vector<WatchedFile>& files, WatchClock& clock, const Rebuild& rebuild,
                const Say& say, const std::string& waiting, bool endLine) {
  SaveWatch watch(files);
  say("\n" + waiting);
  while (!clock.enterWithin(kLookMs)) {
    for (const SaveWatch::Due& due : watch.look(clock.now(), stampOf)) {
      std::string name = printable(nameOf(watch.path(due.file)));
      std::string line = "\n\n" + clock.timeOfDay() + " " + name;
      if (due.gone) {
        say(line + " is gone: it is built again when it comes back\n");
        watch.taken(due.file, FileStamp{});
      } else {
        say(line + (watch.wasGone(due.file) ? " is back" : " was saved") + ": built again\n");
        Rebuilt r = rebuild(watch.path(due.file));
        if (r.end == Rebuilt::End::kTorn) {
          say(name + " changed while it was read: it is read again once it rests\n");
        } else {
          watch.taken(due.file, r.read);
        }
      }
      say("\n" + waiting);
    }
  }
  if (endLine) say("\n");
}
}  // namespace frame
