// The temporary files of a run, removed when a signal ends it.
//
// A run killed by SIGINT (Ctrl-C), SIGTERM or SIGHUP (a closed terminal), or
// on Windows by Ctrl-C, Ctrl-Break or a closed console window, removes the
// temporary files it holds before it ends as the signal would have ended it
// (the way git's lock files go). A run killed outright (SIGKILL, a power cut)
// cannot: it may leave one temporary, `.oq-XXXXXXXX.tmp` beside the file it
// was writing, which may be deleted.
//
// The handlers are installed when the first temporary is registered. The
// registry holds a few paths in fixed storage, so that the handler does no
// allocation.
#ifndef FRAME_TEMPORARY_FILES_H_
#define FRAME_TEMPORARY_FILES_H_

#include <string>

namespace frame {

// Registers `path` for removal if a signal ends the run; returns a slot for
// forgetTemporary(), or -1 when the registry is full or the path too long
// (the file is then only removed by its owner, as always).
int rememberTemporary(const std::string& path);

// The temporary of `slot` was removed or renamed by its owner.
void forgetTemporary(int slot);

}  // namespace frame

#endif  // FRAME_TEMPORARY_FILES_H_
