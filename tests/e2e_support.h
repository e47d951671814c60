// Support for end-to-end tests: a scratch folder per test, files in it, and
// a run of a built program in it with given arguments and standard input,
// capturing its exit status, standard output and standard error.
#ifndef TESTS_E2E_SUPPORT_H_
#define TESTS_E2E_SUPPORT_H_

#include <string>
#include <vector>

#include "frame/run/tool_profile.h"
#include "tests/info_text.h"

struct RunResult {
  int status = -1;
  std::string out;  // on Windows, with the CR LF of text mode turned back into LF
  std::string err;
  std::string rawOut;  // stdout byte for byte: decoded text (-o -) is CR LF everywhere
};

namespace frame {
struct Tool;
}

class Scratch;

// Runs `tool` in this process, over string streams (no console, nothing on
// standard input), so that the fault seam of the test applies. With `in`,
// each argument but an option ("-o", "-") names a file of that folder.
RunResult runInProcess(const frame::Tool& tool, const std::vector<std::string>& args);
RunResult runInProcess(const frame::Tool& tool, const std::vector<std::string>& args,
                       const Scratch& in);

class Scratch {
 public:
  Scratch();   // a new, empty folder
  ~Scratch();  // removes it with all it holds
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The full path of `name` inside the folder.
  std::string path(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void makeFolder(const std::string& name) const;
  // The sorted names in `folder` (the scratch folder itself by default).
  std::vector<std::string> entries(const std::string& folder = "") const;
  // The permission bits of `name`, setuid, setgid and sticky included (POSIX).
  unsigned mode(const std::string& name) const;

  // Each makes what it names inside the folder and returns whether it
  // could; a failure is also reported to the test, with the system's words,
  // so that `ASSERT_TRUE(s.symlink(...))` stops it with the cause.
  // A symbolic link `name` whose text is `target`, as written (relative to
  // the link's folder, or absolute).
  bool symlink(const std::string& target, const std::string& name) const;
  // A second name `to` of the file `from`.
  bool hardLink(const std::string& from, const std::string& to) const;
  // The permission bits of `name` (setuid, setgid and sticky included, as
  // chmod takes them), following a link. "" is the folder itself.
  bool setMode(const std::string& name, unsigned mode) const;

  // A file of the source tree, by its path from the top.
  static std::string readSource(const std::string& name);

  // Runs `exe` with the scratch folder as its working folder. On POSIX,
  // `umask` is applied, and a `fileSizeLimit` of 0 or more sets
  // RLIMIT_FSIZE, so that a write past it kills the program (SIGXFSZ).
  RunResult run(const std::string& exe, const std::vector<std::string>& args,
                const std::string& input = "", unsigned umask = 022,
                long long fileSizeLimit = -1) const;

  // Runs `exe` with its standard output on a new pseudo-terminal, as from a
  // console window (POSIX; status -1 where no pseudo-terminal can be had).
  // The terminal turns each "\n" into "\r\n".
  RunResult runOnTerminal(const std::string& exe, const std::vector<std::string>& args) const;

 private:
  std::string dir_;
};

#ifdef _WIN32
// Starts `exe` with `args` in the folder `dir`, its standard streams the
// inheritable handles `in`, `out` and `err` (HANDLEs); tried again where a
// loaded Wine fails a start for a moment. Returns the process's handle,
// or nullptr after a failure of the test that says why.
void* startProcess(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& dir, void* in, void* out, void* err);
#else
// How spawn() starts a program: its working folder, its standard streams
// (files opened by name: stdin for reading, the others created or emptied;
// an empty name is /dev/null), and the rest of what it starts with.
struct SpawnOptions {
  std::string dir;
  std::string in, out, err;
  int umask = -1;                // -1: the test's own
  long long fileSizeLimit = -1;  // 0 or more: RLIMIT_FSIZE
  bool newSession = false;       // setsid(), so that a terminal named as `out` becomes its own
  bool asNobody = false;         // user and group 65534, no other groups
  bool defaultSignals = false;   // SIGINT, SIGTERM and SIGHUP as a terminal starts it
  bool ignoreHangUp = false;     // SIGHUP ignored, as nohup starts it
};

// Starts `exe` with `args`; returns its process id. A child that cannot be
// set up as asked exits with 126, one that cannot run `exe` with 127.
int spawn(const std::string& exe, const std::vector<std::string>& args, const SpawnOptions& o);

// Waits for process `pid`: its exit status, or 128 + the signal that ended it.
int waitFor(int pid);

// The full path of strace when it is installed and may trace a program
// here (some containers forbid ptrace); else "", and `why` says why not.
std::string usableStrace(std::string& why);

// The options every trace starts with: LeakSanitizer cannot work under
// ptrace and would fail a sanitized program at its end, so it is off in the
// traced program (its other checks stay on).
inline std::vector<std::string> straceOptions() {
  return {"-E", "ASAN_OPTIONS=detect_leaks=0", "-f", "-y"};
}
#endif

// The banner of the program of `profile`: its title, its credits and a
// blank line.
inline std::string bannerOf(const frame::ToolProfile& profile) {
  return std::string(profile.banner.title) + "\n" + profile.banner.credits + "\n\n";
}

// The closing report of a successful run.
inline std::string closingReport(const std::string& output, const std::string& track) {
  return "\nThe '" + output + "' file for '" + track + "' track was generated !\nSee ya !\n";
}

// `err` without its notes ("program:file: note: ..."): what a build
// changes, where the old file went. For tests of other things.
inline std::string withoutNotes(const std::string& err) {
  std::string kept;
  std::size_t begin = 0;
  while (begin < err.size()) {
    std::size_t end = err.find('\n', begin);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(begin, end - begin);
    if (line.find(": note: ") == std::string::npos) kept += line;
    begin = end;
  }
  return kept;
}

// The notes of `err`, each without "program:file: note: ".
inline std::vector<std::string> notesOf(const std::string& err) {
  std::vector<std::string> notes;
  std::size_t begin = 0;
  while (begin < err.size()) {
    std::size_t end = err.find('\n', begin);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(begin, end - begin);
    std::size_t at = line.find(": note: ");
    if (at != std::string::npos) notes.push_back(line.substr(at + 8));
    begin = end + 1;
  }
  return notes;
}

#endif  // TESTS_E2E_SUPPORT_H_
