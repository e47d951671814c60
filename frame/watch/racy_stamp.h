// A stamp (file_stamp.h) that a save during the read cannot leave as it
// was. A file system keeps write times to a unit of its own: FAT to 2
// seconds, others to the kernel's clock tick or NTFS's timer (a few
// milliseconds). A file saved in place with the same length within the
// unit of its last write keeps its stamp, so a read torn by that save
// would pass for a steady one and be built.
//
// So, as git does with its "racily clean" entries: a file whose write time
// lies within that unit of the present, or ahead of it, is racy, and is
// stamped only once the present has passed its write time by the unit;
// any save after the stamp then shows a later time. A file written long
// ago is stamped at once. The wait is capped: a write time further ahead
// than the cap (a network drive whose clock runs ahead of this one) is
// stamped at once, since no wait of ours makes it safe, and read as ever.
#ifndef FRAME_WATCH_RACY_STAMP_H_
#define FRAME_WATCH_RACY_STAMP_H_

#include <cstdint>
#include <string>

#include "frame/files/file_stamp.h"

namespace frame {

// Times and lengths of time below are in the stamp's unit (FileStamp::
// written), of which there are `perSecond` to a second.

// How long after its write time `written` a file stays racy: the unit its
// times are kept to, the volume's `volume` or, for a time of whole seconds
// or whole even seconds, 1 or 2 seconds (FAT seen through FUSE or a share,
// ext3, sshfs: no volume's name tells those); and a tick more, since the
// clock that stamps writes (the kernel's coarse clock) may lag by a tick
// behind the present read here.
std::int64_t racyMargin(std::int64_t written, std::int64_t volume, std::int64_t perSecond);

// How long to wait before stamping a file written at `written`, at `now`:
// until now >= written + margin. 0 when that is past already, and when the
// wait would be longer than `cap`.
std::int64_t racyWait(std::int64_t written, std::int64_t now, std::int64_t margin,
                      std::int64_t cap);

// The stamp of `path` (as stampOf()), taken once it is not racy, or once
// the cap (3 seconds in all) would be passed.
FileStamp steadyStamp(const std::string& path);

// The platform's part (racy_stamp_posix.cc, racy_stamp_windows.cc).
extern const std::int64_t kStampPerSecond;
// The present, on the clock that write times are taken from.
std::int64_t stampNow();
// The unit to which the volume holding `path` keeps write times: 2 seconds
// on FAT (and where that cannot be told), 10 ms on exFAT, 0 elsewhere
// (finer than a tick).
std::int64_t volumeTimeUnit(const std::string& path);
void sleepStampTime(std::int64_t time);

}  // namespace frame

#endif  // FRAME_WATCH_RACY_STAMP_H_
