// The temporary files of a run, removed when a signal ends it.
//
// A new file is made so that it goes with the process however the process
// ends (Folder::createTemporary: on Linux it has no name until it is
// complete, on Windows it is deleted when closed), and is given a name only
// for the moment of its replace. A run killed by SIGINT (Ctrl-C), SIGTERM
// or SIGHUP (a closed terminal), or on Windows by Ctrl-C, Ctrl-Break or a
// closed console window, removes the named temporary files it holds before
// it ends as the signal would have ended it (the way git's lock files go).
// A run killed outright (SIGKILL, a power cut) cannot: only in the moment
// of a replace, or on a file system without unnamed files, may it leave a
// temporary beside the file it was writing, named for what it holds
// (temporary_names.h). A run started with a signal ignored (nohup) keeps
// ignoring it.
//
// The handlers are installed by watchSignals(), before the first new file
// is made, so that a signal finds them whether or not a temporary has a name
// yet; with the signals held meanwhile, so that one that a run started to
// ignore is never taken by the handler before it is given back. The registry holds a few paths in
// fixed storage, so that the handler does no allocation.
#ifndef FRAME_COMMIT_TEMPORARY_FILES_H_
#define FRAME_COMMIT_TEMPORARY_FILES_H_

#include <string>

#include "frame/files/os_file.h"

namespace frame {

// Installs the handlers, once (a RegisteredTemporary does too).
void watchSignals();

// A temporary registered for removal if a signal ends the run, for as long
// as the object lives or until forget(): the scope of a name that a run
// owns. Empty (made by default, moved from, or when the registry is full or
// the name too long): registers nothing, and the file is then only removed
// by its owner, as always.
class RegisteredTemporary {
 public:
  RegisteredTemporary() = default;
  // Registers `name` in `folder` (POSIX: it is removed there through the
  // folder's descriptor, even if the folder's path leads elsewhere by then;
  // on Windows through its path).
  RegisteredTemporary(const Folder& folder, const std::string& name);
  RegisteredTemporary(RegisteredTemporary&& other) noexcept;
  RegisteredTemporary& operator=(RegisteredTemporary&& other) noexcept;
  RegisteredTemporary(const RegisteredTemporary&) = delete;
  RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;
  ~RegisteredTemporary() { forget(); }

  // Its owner removed or renamed the file, or keeps it for good: a signal
  // leaves it alone from now on.
  void forget() noexcept;
  // Whether a slot holds it now.
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;  // in the registry
};

// Holds off the signals above while it lives (POSIX; nothing on Windows),
// for the moment between making a temporary's name and registering it: a
// signal there would leave a name no handler knows of. One held inside
// another costs nothing: the outermost holds them, so a sequence of quick
// steps (the links and renames of a commit) is held once as a whole. A
// signal that comes meanwhile ends the run when the outermost one ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  bool outermost_ = false;
};

// Lets the signals through again while it lives, inside a SignalsHeld, for
// a step that may wait on the disk (a copy and its flush): a Ctrl-C is
// never held up by a slow device. The SignalsHeld inside it hold them anew.
class SignalsLetThrough {
 public:
  SignalsLetThrough();
  ~SignalsLetThrough();
  SignalsLetThrough(const SignalsLetThrough&) = delete;
  SignalsLetThrough& operator=(const SignalsLetThrough&) = delete;

 private:
  int depth_ = 0;  // of the holds let through
};

}  // namespace frame

#endif  // FRAME_COMMIT_TEMPORARY_FILES_H_
