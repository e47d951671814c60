/*
 * Turns signs of change in the watched files into rebuilds, once each file has come to rest.
 * Events and, for files they cannot follow, repeated looks at the stamp both mark an entry pending
 * and restart its rest; when that has passed and no writer is at work, the stamp decides whether a
 * build is due. The loop sleeps until the next deadline, then notes touches, looks and builds, in
 * that order. A file is known by its index throughout, so entries must keep their order.
 */
#include "frame/watch/save_watch.h"

#include <algorithm>
#include <utility>

#include "frame/base/diagnostic.h"
#include "frame/files/path_parts.h"

namespace frame {

SaveWatch::SaveWatch(std::vector<WatchedFile> files, std::vector<bool> looked) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    add(std::move(files[i]), i < looked.size() && looked[i]);
  }
}

void SaveWatch::add(WatchedFile file, bool looked, std::int64_t now) {
  Entry e;
  e.path = std::move(file.path);
  e.built = file.built;
  // Starting from the built stamp lets the first look notice a change made since that build.
  e.seen = file.built;
  e.looked = looked;
  files_.push_back(std::move(e));
  if (file.readAgain) again(files_.size() - 1, now);
}

// Each touch restarts the rest, so a burst of writes ends in one build. The latest touch alone
// sets how long the rest is, while a write once noted stays noted until due() settles the file.
void SaveWatch::touched(std::size_t file, std::int64_t now, bool ended, bool wrote) {
  Entry& e = files_[file];
  e.pending = true;
  e.since = now;
  e.rest = ended ? kSettleMs : kRestMs;
  e.wrote = e.wrote || wrote;
}

void SaveWatch::look(std::int64_t now, const std::function<FileStamp(const std::string&)>& stamp) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    Entry& e = files_[i];
    if (!e.looked) continue;
    FileStamp s = stamp(e.path);
    // Compared with the last look, not the last build: a change not built yet would otherwise
    // restart its rest at every look.
    if (s == e.seen) continue;
    e.seen = s;
    // A change told already, and ended, explains what is seen; one only
    // seen here rests again from now.
    if (!e.pending || e.rest == kRestMs) touched(i, now, false, false);
  }
}

// Gives -1 when no file is pending or looked at. A change at 1000 with a rest of 300 leaves 200 at
// 1100, and an overdue one gives 0.
std::int64_t SaveWatch::untilDue(std::int64_t now) const {
  std::int64_t until = -1;
  for (const Entry& e : files_) {
    std::int64_t left = e.pending ? std::max<std::int64_t>(0, e.since + e.rest - now) : -1;
    if (e.looked) left = left < 0 ? kLookMs : std::min(left, kLookMs);
    if (left >= 0) until = until < 0 ? left : std::min(until, left);
  }
  return until;
}

std::vector<SaveWatch::Due> SaveWatch::due(
    std::int64_t now, const std::function<FileStamp(const std::string&)>& stamp,
    const std::function<bool(const std::string&)>& beingWritten) {
  std::vector<Due> due;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    Entry& e = files_[i];
    if (!e.pending || now - e.since < e.rest) continue;
    if (beingWritten(e.path)) {  // its save goes on: looked at again soon
      touched(i, now, true, false);
      continue;
    }
    e.pending = false;
    FileStamp s = stamp(e.path);
    e.seen = s;
    // Gone is told once; a file there is due when written or stamped anew.
    if (s.exists ? s != e.built || e.wrote : e.built.exists) due.push_back({i, !s.exists});
    // Cleared even when nothing was due, or an old write would make a later touch with an
    // unchanged stamp build.
    e.wrote = false;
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

namespace {

// Builds what is due, each with its lines.
void buildDue(SaveWatch& watch, WatchEvents& events, const WatchCalls& calls,
              const std::vector<WatchedFile>& files) {
  for (const SaveWatch::Due& due : watch.due(events.now(), stampOf, [&](const std::string& path) {
         return events.beingWritten(path);
       })) {
    std::string name = printable(nameOf(watch.path(due.file)));
    std::string line = "\n\n" + events.timeOfDay() + " " + name;
    if (due.gone) {
      calls.say(line + " is gone: it is built again when it comes back\n");
      watch.taken(due.file, FileStamp{});
    } else {
      calls.say(line + (watch.wasGone(due.file) ? " is back" : " was saved") + ": built again\n");
      Rebuilt r = calls.rebuild(watch.path(due.file));
      if (r.end == Rebuilt::End::kTorn) {
        calls.say(name + " changed while it was read: it is read again once it rests\n");
        watch.again(due.file, events.now());
      } else {
        watch.taken(due.file, r.read);
      }
    }
    calls.say("\n" + calls.waiting(files));
  }
}

}  // namespace

void watchSaves(std::vector<WatchedFile> files, WatchEvents& events, const WatchCalls& calls,
                bool endLine) {
  SaveWatch watch;
  for (const WatchedFile& f : files) {
    // The size before the add is the index the new entry gets, and touches name their file by it.
    watch.add(f, !events.follow(watch.size(), f.path), events.now());
  }
  calls.say("\n" + calls.waiting(files));
  for (;;) {
    const bool editable = calls.editable && calls.editable();
    events.offerKey(editable ? kEditKey : 0);
    WatchEvents::Woken woken = events.wait(watch.untilDue(events.now()));
    const std::int64_t now = events.now();
    for (const WatchEvents::Touch& t : woken.touched) watch.touched(t.file, now, t.ended, t.wrote);
    // Leaves before the build step, so a change still pending is not built.
    if (woken.closed || (woken.line && woken.line->empty())) break;
    if (woken.key && editable) {
      calls.edit(events.timeOfDay());
      calls.say("\n" + calls.waiting(files));
    }
    if (woken.line) {
      // Files dropped into the window: taken, and watched from now on.
      calls.say("\n");
      files = calls.typed(*woken.line);
      // Only the tail is added: typed() has to return the files already watched first, in the same
      // order.
      for (std::size_t i = watch.size(); i < files.size(); ++i) {
        watch.add(files[i], !events.follow(i, files[i].path), now);
      }
      calls.say("\n" + calls.waiting(files));
    }
    watch.look(now, stampOf);
    buildDue(watch, events, calls, files);
  }
  if (endLine) calls.say("\n");
}

}  // namespace frame
