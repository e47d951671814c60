/*
 * Gives a test a folder of its own and runs a program there, collecting exit status and output in
 * a RunResult. Scratch holds just the folder's path, and its methods turn a name into a full path
 * through path() before they touch the disk. run() passes the streams through files,
 * runOnTerminal() reads them from a pseudo-terminal, and runInProcess() keeps them in strings
 * within the test's process. On POSIX the first two start the program with spawn() and collect it
 * with waitFor(); on Windows run() uses startProcess().
 */
#include "tests/e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "frame/run/run_frame.h"

#ifdef _WIN32
#include <windows.h>

#include "frame/base/windows_text.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Names are UTF-8 in every std::string here. A plain fs::path(s) would read them in the ANSI code
// page on Windows and spoil letters beyond ASCII.
fs::path u8(const std::string& s) { return fs::u8path(s); }

// Binary mode keeps CR LF as it stands. A file that cannot be opened gives "", the same as an
// empty one, so a test that must tell them apart asks exists() too.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32
// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quote(const std::wstring& arg) {
  // An empty argument has to be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else if (c == L'"') {
      q.append(slashes * 2 + 1, L'\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    q += c;
  }
  q.append(slashes, L'\\');
  return q + L"\"";
}
#endif

// A folder of a new name, `prefix` followed by random letters, made in
// `parent` (only where no folder of that name stood: the system's mkdtemp,
// mode 0700, on POSIX).
std::string newFolder(const fs::path& parent, const std::string& prefix) {
#ifdef _WIN32
  std::random_device rd;
  for (;;) {
    fs::path p = parent / u8(prefix + std::to_string(rd()));
    // False means that the folder was there already, so another number is tried. A real error
    // throws, which keeps the loop from running forever.
    if (fs::create_directory(p)) return p.u8string();
  }
#else
  // mkdtemp writes its letters over the six X in place, so this string is both the template and
  // the result.
  std::string name = (parent / u8(prefix + "XXXXXX")).u8string();
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder in " + parent.u8string() + ": " +
                             std::strerror(errno));
  }
  return name;
#endif
}

// Reports a failed step of a test's set-up, with the system's words.
bool madeOrSaid(const std::error_code& ec, const char* what, const std::string& name) {
  // ADD_FAILURE does not stop the test; the returned false lets the caller do so.
  if (ec) ADD_FAILURE() << what << " " << name << ": " << ec.message();
  return !ec;
}

}  // namespace

// A new folder of the system's temporary folder, of this user alone,
// named after the test: never a folder of a run before, or of another user.
Scratch::Scratch() {
  // Null when no test is running, hence the fallback stem.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = test ? std::string(test->name()) : "scratch";
  // A parameterized test has a slash in its name, which would point into a folder that does not
  // exist: Works/0 becomes Works_0.
  std::replace(stem.begin(), stem.end(), '/', '_');
  dir_ = newFolder(fs::temp_directory_path(), "oq-e2e-" + stem + "-");
}

Scratch::~Scratch() {
  std::error_code ec;
  // The overload with an error code does not throw for a file that cannot be removed; an exception
  // leaving a destructor would end the whole test program.
  fs::remove_all(u8(dir_), ec);
}

// An absolute name replaces the folder in the join and comes back as it is; an empty name gives
// the folder itself, which entries() and setMode() rely on.
std::string Scratch::path(const std::string& name) const {
  return (u8(dir_) / u8(name)).u8string();
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a program is run on it. The folder it goes into must exist already.
  std::ofstream(u8(path(name)), std::ios::binary) << bytes;
}

std::string Scratch::readSource(const std::string& name) {
  fs::path path = u8(SOURCE_DIR) / u8(name);
  // Only what is in the repository: a file that a build or a run makes
  // (examples/track7.scr) is missing on a fresh clone.
  if (!fs::is_regular_file(path)) ADD_FAILURE() << name << " is not in the source tree";
  return readAll(path);
}

std::string Scratch::read(const std::string& name) const { return readAll(u8(path(name))); }

bool Scratch::exists(const std::string& name) const { return fs::exists(u8(path(name))); }

void Scratch::makeFolder(const std::string& name) const { fs::create_directories(u8(path(name))); }

std::vector<std::string> Scratch::entries(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(u8(path(folder)))) {
    names.push_back(e.path().filename().u8string());
  }
  // Directory order is unspecified; sorting lets tests compare with a fixed list. The order is by
  // bytes, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  return names;
}

unsigned Scratch::mode(const std::string& name) const {
  return static_cast<unsigned>(fs::status(u8(path(name))).permissions()) & 07777u;
}

bool Scratch::symlink(const std::string& target, const std::string& name) const {
  std::error_code ec;
  fs::create_symlink(u8(target), u8(path(name)), ec);
  return madeOrSaid(ec, "cannot make the link", name);
}

bool Scratch::hardLink(const std::string& from, const std::string& to) const {
  std::error_code ec;
  fs::create_hard_link(u8(path(from)), u8(path(to)), ec);
  return madeOrSaid(ec, "cannot link", from + " as " + to);
}

bool Scratch::setMode(const std::string& name, unsigned mode) const {
  std::error_code ec;
  fs::permissions(u8(path(name)), static_cast<fs::perms>(mode), fs::perm_options::replace, ec);
  return madeOrSaid(ec, "cannot set the mode of", name.empty() ? "the folder" : name);
}

#ifdef _WIN32
void* startProcess(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& dir, void* in, void* out, void* err) {
  std::wstring cmd = quote(frame::toWide(exe));
  for (const std::string& a : args) cmd += L" " + quote(frame::toWide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring dirW = frame::toWide(dir);
  // Under a loaded Wine a process start can fail for a moment; that says
  // nothing of the program, so try again before giving up with the reason.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    // With no application name given, the program is the first word of cmd, which is why exe is
    // quoted too. CreateProcessW may write into the command line, so it gets a mutable buffer.
    started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, dirW.c_str(),
                             &si, &pi);
  }
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << ": windows error " << GetLastError();
    return nullptr;
  }
  // The thread's handle is not needed; the process's handle passes to the caller, who closes it.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}
#endif

RunResult Scratch::run(const std::string& exe, const std::vector<std::string>& args,
                       const std::string& input, unsigned umask, long long fileSizeLimit) const {
  // The streams go through files outside the scratch folder, so that the
  // folder holds only what the program wrote.
  fs::path io = u8(dir_ + ".io");
  fs::create_directory(io);
  std::ofstream(io / "in", std::ios::binary) << input;
  RunResult result;
#ifdef _WIN32
  (void)umask;
  (void)fileSizeLimit;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  auto open = [&](const char* name, DWORD access, DWORD disposition) {
    return CreateFileW((io / name).wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = open("in", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = open("out", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = open("err", GENERIC_WRITE, CREATE_ALWAYS);
  if (HANDLE process = startProcess(exe, args, dir_, in, out, err)) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process);
  }
  // These were opened without FILE_SHARE_DELETE, so the removal of the stream files below needs
  // them closed first.
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
#else
  SpawnOptions o;
  o.dir = dir_;
  o.in = (io / "in").string();
  o.out = (io / "out").string();
  o.err = (io / "err").string();
  o.umask = static_cast<int>(umask);
  o.fileSizeLimit = fileSizeLimit;
  result.status = waitFor(spawn(exe, args, o));
#endif
  result.out = readAll(io / "out");
  result.err = readAll(io / "err");
  // Copied before the line ends are changed below.
  result.rawOut = result.out;
#ifdef _WIN32
  // Console text is written in text mode there, with CR LF line ends.
  for (std::string* text : {&result.out, &result.err}) {
    std::string lf;
    for (std::size_t i = 0; i < text->size(); ++i) {
      // Drops a CR only directly before an LF: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
      if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) lf += (*text)[i];
    }
    *text = lf;
  }
#endif
  std::error_code ec;
  fs::remove_all(io, ec);
  return result;
}

RunResult Scratch::runOnTerminal(const std::string& exe,
                                 const std::vector<std::string>& args) const {
  RunResult result;
#ifdef _WIN32
  (void)exe;
  (void)args;
#else
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  std::string slave = ptsname(master);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // Input and stderr keep their empty names, so they are /dev/null and result.err stays empty.
  SpawnOptions o;
  o.dir = dir_;
  o.out = slave;
  o.newSession = true;
  int pid = spawn(exe, args, o);
  char buffer[4096];
  for (;;) {  // until the program has ended and closed its side (EIO)
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  // Waiting comes after the output is drained: a program that filled the terminal's buffer would
  // block, and a wait before the reads would never end.
  result.status = waitFor(pid);
#endif
  return result;
}

#ifndef _WIN32
int spawn(const std::string& exe, const std::vector<std::string>& args, const SpawnOptions& o) {
  pid_t pid = fork();
  // The parent returns at once. What follows runs in the child, which leaves through execv or
  // _exit; exit would flush stdio buffers copied from the test and run its exit handlers.
  if (pid != 0) return pid;
  // Must precede the opening of the terminal: only a session leader without a controlling terminal
  // can gain one by opening it.
  if (o.newSession) setsid();
  auto stream = [](const std::string& name, int flags) {
    return open(name.empty() ? "/dev/null" : name.c_str(), flags, 0644);
  };
  // Opened before the folder, umask and user change below, so relative names count from the test's
  // folder, the test's own umask applies, and nobody needs no right to these files.
  int in = stream(o.in, O_RDONLY);
  int out = stream(o.out, o.newSession ? O_RDWR : O_WRONLY | O_CREAT | O_TRUNC);
  int err = stream(o.err, O_WRONLY | O_CREAT | O_TRUNC);
  if (in < 0 || out < 0 || err < 0 || chdir(o.dir.c_str()) != 0) _exit(126);
  if (o.umask >= 0) ::umask(static_cast<mode_t>(o.umask));
  if (o.fileSizeLimit >= 0) {
    // The hard limit is set as well, so that an ordinary user's program cannot raise it again.
    // Output redirected to a file counts against it too.
    rlimit limit{static_cast<rlim_t>(o.fileSizeLimit), static_cast<rlim_t>(o.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The user is changed last, since giving up root first would take away the right to change the
  // groups.
  if (o.asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(126);
  }
  // In a coverage build, the counts of a program run as nobody go nowhere:
  // the files of the tester's counts are not nobody's to write, and saying
  // so on stderr would change what the test reads there.
  if (o.asNobody && std::getenv("LLVM_PROFILE_FILE") != nullptr) {
    setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
  }
  // An ignored signal stays ignored across execv, so a test run under nohup would otherwise pass
  // that on.
  if (o.defaultSignals) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  }
  // Comes after the defaults, so it wins for SIGHUP when both options are set.
  if (o.ignoreHangUp) ::signal(SIGHUP, SIG_IGN);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Does not search PATH, and a relative exe counts from o.dir, the working folder by now. It
  // returns only on failure.
  execv(exe.c_str(), argv.data());
  _exit(127);
}

int waitFor(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string usableStrace(std::string& why) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string strace;
  for (std::string folder; strace.empty() && std::getline(folders, folder, ':');) {
    // An empty entry in PATH means the current folder.
    std::string candidate = (folder.empty() ? "." : folder) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) strace = candidate;
  }
  if (strace.empty()) {
    why = "strace is not installed";
    return "";
  }
  SpawnOptions o;
  o.dir = "/";
  // Being installed does not prove that tracing is permitted, so a trial run decides; strace
  // passes on the exit status of the traced program, here 0.
  if (waitFor(spawn(strace, {"-o", "/dev/null", "/bin/true"}, o)) != 0) {
    why = "strace cannot trace a program here";
    return "";
  }
  return strace;
}
#endif

RunResult runInProcess(const frame::Tool& tool, const std::vector<std::string>& args) {
  frame::StringIn in;
  frame::StringOut out, err;
  frame::Console console{in, out, err, false};
  RunResult r;
  r.status = frame::runTool(tool, args, console);
  r.out = out.str();
  r.err = err.str();
  return r;
}

RunResult runInProcess(const frame::Tool& tool, const std::vector<std::string>& args,
                       const Scratch& in) {
  std::vector<std::string> paths;
  paths.reserve(args.size());
  // The test looks at the first character alone: --check stays as it is, while t.txt becomes a
  // path in the folder. A value that follows an option as its own argument is taken for a file
  // name too.
  for (const std::string& a : args) paths.push_back(a.rfind('-', 0) == 0 ? a : in.path(a));
  return runInProcess(tool, paths);
}
