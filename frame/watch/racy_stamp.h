// A read of a file that a save during it cannot tear unseen. A file
// system keeps write times to a unit of its own: FAT to 2 seconds, others
// to the kernel's clock tick or NTFS's timer (a few milliseconds). A file
// saved in place with the same length within the unit of its last write
// keeps its stamp (file_stamp.h), so a read torn by that save would pass
// for a steady one and be built.
//
// So, as git does with its "racily clean" entries, a file whose write time
// lies within that unit of the present, or ahead of it, is racy: its stamp
// alone cannot vouch for the read. Nothing waits for the time to pass.
// Instead, the reader's read of a racy file is witnessed (read_witness.h),
// and the file read again after it: the bytes the reader took must be the
// file's bytes then. A save that tore the read left the file with others.
// A file written long ago (its stamp tells every save since) is not read
// again, and costs one look at its stamp before the read and one after.
//
// - before: stampBeforeRead(), which stands the witness, then the read;
// - after: changedSinceRead() says whether the file the read was of was
//   written meanwhile. A file renamed over it, or one gone, is no change of
//   that file: what was read was read whole.
#ifndef FRAME_WATCH_RACY_STAMP_H_
#define FRAME_WATCH_RACY_STAMP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "frame/files/file_stamp.h"
#include "frame/files/read_witness.h"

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

// Whether a file written at `written` is racy at `now`: now is before
// written + margin, or the time is ahead of now (a drive whose clock runs
// ahead, a time set by hand), which no present can be sure to pass.
bool isRacy(std::int64_t written, std::int64_t now, std::int64_t margin);

// The widest margin of any volume, as racyMargin() gives it: a file
// written longer ago than this is not racy whatever its volume.
std::int64_t widestMargin(std::int64_t perSecond);

// A file as it was before a read: its stamp and, for a racy one, the
// witness of the read to come.
struct ReadStamp {
  FileStamp stamp;
  std::unique_ptr<ReadWitness> witness;  // racy: the bytes read
};

// Takes the stamp of `path` (as stampOf()) before it is read; for a racy
// file, stands the witness of its read.
ReadStamp stampBeforeRead(const std::string& path);

// Whether the file that `before` was taken of was written since its read:
// its stamp changed, or it is racy and the bytes read are not its first
// bytes now (64-bit digests: told apart from another text by chance once
// in 2^64). A file renamed over it, or none there, is not. Throws Failure
// when a racy file cannot be read again.
bool changedSinceRead(const ReadStamp& before, const std::string& path);

// The platform's part (racy_stamp_posix.cc, racy_stamp_windows.cc).
extern const std::int64_t kStampPerSecond;
// The present, on the clock that write times are taken from.
std::int64_t stampNow();
// The unit to which the volume holding `path` keeps write times: 2 seconds
// on FAT (and where that cannot be told), 10 ms on exFAT, 0 elsewhere
// (finer than a tick).
std::int64_t volumeTimeUnit(const std::string& path);

}  // namespace frame

#endif  // FRAME_WATCH_RACY_STAMP_H_
