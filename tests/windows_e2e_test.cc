// End-to-end tests of what only Windows has: backslashes and drive letters
// in names, a CAM or SCR file held open by another program, symbolic links
// as Windows (or Wine) follows them, standard input on a pipe while the
// watch runs, and the command line that starts the editor.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "frame/base/diagnostic.h"
#include "frame/base/windows_text.h"
#include "frame/console/console.h"
#include "frame/files/fault_injection.h"
#include "frame/watch/text_editor.h"
#include "frame/watch/watch_events.h"
#include "ostrel/ostrel_tool.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"
#include "tests/watch_files.h"

namespace {

// The last line of a run that failed before it replaced anything.
std::string nothingWritten(const std::string& program) {
  return program + ": note: nothing was written; the files are as they were\n";
}

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// `arg` quoted for a command line, as CommandLineToArgvW reads it back: an
// argument without backslashes (a Unix name, shell text).
std::wstring quoted(const std::string& arg) {
  std::wstring q = L"\"";
  for (wchar_t c : frame::toWide(arg)) q += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
  return q + L"\"";
}

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Unix name of the Windows path `path` under Wine; "" where there is
// none.
std::string unixName(const std::string& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = convert ? convert(frame::toWide(path).c_str()) : nullptr;
  if (name == nullptr) return "";
  std::string unix = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

// Runs the shell `script` on the Unix side of Wine, with `args` as $1, $2,
// ... Wine starts a Unix program without waiting for it: the script marks
// its end with the file `mark`, which this waits for and removes. Returns
// "", or why it did not run.
std::string runOnUnixSide(const std::string& script, const std::vector<std::string>& args,
                          const std::string& mark) {
  std::wstring command = quoted("/bin/sh") + L" -c " + quoted(script + " && : >\"$0\"") + L" " +
                         quoted(unixName(mark));
  for (const std::string& arg : args) command += L" " + quoted(arg);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return "cannot start /bin/sh: windows error " + std::to_string(GetLastError());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::wstring wideMark = frame::toWide(mark);
  for (int wait = 0; wait < 200; ++wait) {
    if (GetFileAttributesW(wideMark.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(wideMark.c_str());
      return "";
    }
    Sleep(50);
  }
  return "/bin/sh did not end: " + script;
}

// Symbolic links in a scratch folder, removed before the folder is: Wine
// cannot see a link that leads nowhere, and std::filesystem::remove_all
// loops for good on one that comes to lead nowhere while it runs.
class Links {
 public:
  explicit Links(const Scratch& s) : s_(s) {}
  Links(const Links&) = delete;
  Links& operator=(const Links&) = delete;
  ~Links() {
    if (!underWine()) {
      for (const std::string& link : made_) DeleteFileW(frame::toWide(link).c_str());
    } else if (!made_.empty()) {
      runOnUnixSide("rm -f -- \"$@\"", made_, s_.path(".removed"));
    }
  }

  // Makes `name` a link that holds `target` (folders parted by '/').
  // Returns "", or why no link can be made here.
  std::string make(const std::string& target, const std::string& name) {
    const std::string link = s_.path(name);
    if (!underWine()) {
      if (!CreateSymbolicLinkW(frame::toWide(link).c_str(),
                               frame::toWide(backslashed(target)).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return "no symbolic link may be made here (Developer Mode is off?): windows error " +
               std::to_string(GetLastError());
      }
      made_.push_back(link);
      return "";
    }
    // Wine's CreateSymbolicLinkW makes nothing, but Wine follows the Unix
    // links of its drives: ln makes one.
    const std::string unixLink = unixName(link);
    if (unixLink.empty()) return "this Wine does not tell the Unix name of " + link;
    std::string why = runOnUnixSide("ln -s -- \"$1\" \"$2\"", {target, unixLink}, link + ".made");
    if (why.empty()) made_.push_back(unixLink);
    return why;
  }

 private:
  const Scratch& s_;
  std::vector<std::string> made_;  // as the remover names them
};

// Holds `path` open, letting others read it but not replace it, as an
// editor or the game might.
HANDLE lock(const std::string& path) {
  return CreateFileW(frame::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Holds `path` open without sharing it at all: no one else may even read it.
HANDLE holdAlone(const std::string& path) {
  return CreateFileW(frame::toWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsTest, ReadsAPipedNameInTheConsoleCodePage) {
  Scratch s;
  const std::string name = "\xC3\x89t\xC3\xA9.sc_";  // "Été.sc_" in UTF-8
  s.write(name, kOneEntry);
  // What `echo Été.sc_ | ostrel.exe` pipes in from a batch file.
  UINT codePage = GetConsoleCP() != 0 ? GetConsoleCP() : GetOEMCP();
  std::wstring wide = frame::toWide(name);
  char narrow[64];
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), narrow,
                              sizeof narrow, nullptr, nullptr);
  ASSERT_GT(n, 0);
  RunResult r = s.run(kOstrel.exe, {}, std::string(narrow, static_cast<std::size_t>(n)) + " \r\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(s.read("\xC3\x89t\xC3\xA9.scr"), kOneEntryScr);
}

// A names file of DOS (`copy con`, an old editor) ends in Ctrl-Z, which
// ends its text: the name before it is the name, without it.
TEST(WindowsTest, APipedNameEndsAtCtrlZ) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  RunResult r = s.run(kOstrel.exe, {}, "t.sc_\x1A\r\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(s.read("t.scr"), kOneEntryScr);
}

TEST(WindowsTest, TakesBackslashesAndDriveLetters) {
  Scratch s;
  s.makeFolder("Tracks");
  s.write("Tracks/Track7.SC_", kOneEntry);
  RunResult relative = s.run(kOstrel.exe, {"Tracks\\Track7.SC_"});
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_NE(relative.out.find("The 'Tracks\\track7.scr' file for 'track7' track"),
            std::string::npos);
  EXPECT_EQ(s.read("Tracks/track7.scr"), kOneEntryScr);

  std::string absolute = backslashed(s.path("Tracks/Track7.SC_"));  // C:\...\Tracks\Track7.SC_
  ASSERT_EQ(absolute[1], ':');
  RunResult full = s.run(kOstrel.exe, {absolute});
  EXPECT_EQ(full.status, 0) << full.err;
  std::string written = absolute.substr(0, absolute.size() - 10) + "track7.scr";
  EXPECT_NE(full.out.find("The '" + written + "' file"), std::string::npos) << full.out;
}

// A file with Windows' read-only attribute is refused, with the way to
// change it that Windows has (no chmod there); and a folder given stands
// for its info files, named with Windows' separator.
TEST(WindowsTest, SaysWhatWindowsDoesForAReadOnlyFileAndUsesItsSeparators) {
  Scratch s;
  s.makeFolder("New folder");
  s.write("New folder/t.sc_", kOneEntry);
  s.write("New folder/t.scr", "old");
  ASSERT_TRUE(SetFileAttributesW(frame::toWide(s.path("New folder/t.scr")).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  RunResult r = s.run(kOstrel.exe, {"New folder"});
  SetFileAttributesW(frame::toWide(s.path("New folder/t.scr")).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ostrel:New folder\\t.scr: error: is read-only, so it is not replaced: clear "
            "Read-only in its Properties if it should be\n" +
                nothingWritten("ostrel"));
  EXPECT_EQ(s.read("New folder/t.scr"), "old");
}

// Another program holds the file a run replaces: alone (no one else may
// even read it) or sharing it for reading only (an editor, the game), and
// lets it go soon or keeps it. A hold let go soon is waited for and the file
// built; one kept stops the run with a message that says why, and the file
// is left as it was, with nothing beside it.
struct HoldCase {
  std::string name;
  bool alone;  // holdAlone(), else lock()
  bool letGo;  // closed after `afterMs`, else kept until the run ends
  const Program* program;
  std::string old;  // the file held
  DWORD afterMs = 0;
  // The errors the run may stop with, one of which it must (Windows says
  // "access denied" or "in use" for a shared hold); none: it succeeds.
  std::vector<std::string> errors = {};
};

class HeldFileTest : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldFileTest, IsWaitedForOrLeftIntact) {
  const HoldCase& c = GetParam();
  const Program& p = *c.program;
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, c.old);
  HANDLE h = c.alone ? holdAlone(s.path(p.binary)) : lock(s.path(p.binary));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread release;
  if (c.letGo) {
    release = std::thread([h, &c] {
      Sleep(c.afterMs);
      CloseHandle(h);
    });
  }
  RunResult r = s.run(p.exe, {p.info});
  if (c.letGo) {
    release.join();
  } else {
    CloseHandle(h);
  }
  if (c.errors.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.read(p.binary), p.built);
    return;
  }
  EXPECT_EQ(r.status, 1);
  const std::string program = p.name;
  EXPECT_TRUE(std::any_of(c.errors.begin(), c.errors.end(), [&](const std::string& e) {
    return r.err == program + ":" + p.binary + ": error: " + e + "\n" + nothingWritten(program);
  })) << r.err;
  EXPECT_EQ(s.read(p.binary), c.old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
}

const std::string kInUse = "it is in use by another program (is the game running?)";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Holds, HeldFileTest, testing::Values(
    HoldCase{"alone_let_go_soon", true, true, &kQuarvel, le32({0}) + "tail", 500},
    HoldCase{"alone_kept", true, false, &kQuarvel, le32({0}) + "tail", 0,
             {"cannot open: " + kInUse}},
    HoldCase{"shared_let_go_soon", false, true, &kOstrel, "old", 300},
    HoldCase{"shared_kept", false, false, &kQuarvel, le32({0}) + "tail", 0,
             {"cannot replace: access denied (is the file read-only, or open in another "
              "program?)",
              "cannot replace: " + kInUse}}),
    ByName());
// clang-format on

// True when none of `names` is a temporary file of a replace.
bool noTemporaryIn(const std::vector<std::string>& names) {
  return std::none_of(names.begin(), names.end(),
                      [](const std::string& name) { return name.rfind(".oq-", 0) == 0; });
}

// The link track/t.scr, with the info file beside it: the file it leads to
// gets the new contents, through a temporary beside that file, and the
// link stays a link; a link that leads nowhere is refused, and left alone.
struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
  bool targetExists;                                       // game/t.scr
  int status;
  std::string err;      // stderr of a run that fails
  std::string wineErr;  // under Wine where it differs: Wine cannot tell where a link leads
};

class LinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkTest, OfTheFileReplaced) {
  const LinkCase& c = GetParam();
  Scratch s;
  s.makeFolder("game");
  s.makeFolder("track");
  const std::string old = le32({1, 0});
  if (c.targetExists) s.write("game/t.scr", old);
  s.write("track/t.sc_", kOneEntry);
  Links links(s);
  for (const auto& [name, target] : c.links) {
    std::string why = links.make(target, name);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  RunResult r = s.run(kOstrel.exe, {"track/t.sc_"});
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status != 0) {
    EXPECT_EQ(r.err,
              (underWine() && !c.wineErr.empty() ? c.wineErr : c.err) + nothingWritten("ostrel"));
  }
  // Read through the link: the new file, or none at all where it leads
  // nowhere (a link replaced by a plain file would read as the new one).
  EXPECT_BYTES_EQ(s.read("track/t.scr"), (c.status == 0 ? kOneEntryScr : ""));
  EXPECT_BYTES_EQ(s.read("game/t.scr"), (c.status == 0 ? kOneEntryScr : c.targetExists ? old : ""));
  std::vector<std::string> game = s.entries("game");
  EXPECT_EQ(std::count(game.begin(), game.end(), "t.scr"), c.targetExists ? 1 : 0);
  EXPECT_TRUE(noTemporaryIn(game)) << frame::listText(game);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    testing::Values(
        LinkCase{"a_link_to_a_file_in_another_folder",
                 {{"track/t.scr", "../game/t.scr"}},
                 true,
                 0,
                 "",
                 ""},
        LinkCase{"a_chain_of_links",
                 {{"track/u.scr", "../game/t.scr"}, {"track/t.scr", "u.scr"}},
                 true,
                 0,
                 "",
                 ""},
        LinkCase{
            "a_link_that_leads_nowhere",
            {{"track/t.scr", "../game/t.scr"}},
            false,
            1,
            "ostrel:track/t.scr: error: is a symbolic link to 'track/..\\game\\t.scr', which does "
            "not exist\n",
            "ostrel:track/t.scr: error: is a symbolic link to a file that does not exist\n"},
        LinkCase{
            "links_in_a_circle",
            {{"track/t.scr", "u.scr"}, {"track/u.scr", "t.scr"}},
            false,
            1,
            "ostrel:track/t.scr: error: is a chain of symbolic links that does not end, or is too "
            "long to follow\n",
            ""}),
    ByName());

// "C:t.sc_" names t.sc_ in the current folder of drive C, not in its root:
// the file found in other letter case there is the one replaced.
TEST(WindowsTest, ADriveWithoutAFolderIsItsCurrentFolder) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  s.write("T.SCR", "old");
  const std::string drive = s.path("").substr(0, 2);
  ASSERT_EQ(drive[1], ':') << s.path("");
  RunResult r = s.run(kOstrel.exe, {drive + "t.sc_"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The '" + drive + "T.SCR' file for 't' track was generated"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(s.read("T.SCR"), kOneEntryScr);
  std::vector<std::string> entries = s.entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "t.scr"), 0) << frame::listText(entries);
  EXPECT_TRUE(noTemporaryIn(entries)) << frame::listText(entries);
}

// A folder that is not there holds no file in any letter case: the name is
// not found, and no warning says that the folder could not be listed.
TEST(WindowsTest, ANameInAFolderThatDoesNotExistIsSimplyNotFound) {
  Scratch s;
  s.write("t.sc_", kOneEntry);
  for (const std::string name : {"Pistes/x.sc_", "Pistes\\x.sc_", "t.sc_\\x.sc_"}) {
    RunResult r = s.run(kOstrel.exe, {name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(withoutNotes(r.err), "") << name;
    EXPECT_NE(r.out.find("I can't find '" + name + "' file !!!"), std::string::npos) << r.out;
  }
  EXPECT_EQ(s.entries(), std::vector<std::string>{"t.sc_"});
}

// The folder of a replace is held for the commit: while the new file is
// written, another program can neither move nor delete the folder, so it
// cannot be swapped for another one under the run.
TEST(WindowsTest, TheFolderOfAReplaceCannotBeMovedDuringTheRun) {
  Scratch s;
  s.makeFolder("d");
  s.write("d/t.sc_", kOneEntry);
  s.write("d/t.scr", le32({1, 0}));
  bool tried = false;
  BOOL moved = TRUE;
  frame::setFaultHook([&](frame::FileOperation op, const std::string&) {
    if (op == frame::FileOperation::kCreate && !tried) {
      tried = true;
      moved = MoveFileW(frame::toWide(s.path("d")).c_str(), frame::toWide(s.path("d.old")).c_str());
    }
    return 0;
  });
  RunResult r = runInProcess(ostrel::tool(), {"d/t.sc_"}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(tried);
  EXPECT_FALSE(moved) << "the folder was moved while the run held it";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("d/t.scr"), kOneEntryScr);
  EXPECT_EQ(s.read("d/t.scr.bak"), le32({1, 0}));
}

// The editor's command line read back as Windows reads it: the file
// named is one argument, whole, whatever its name holds.
TEST(WindowsTest, TheEditorsCommandLineNamesTheFileAlone) {
  const std::string accents = "C:\\My Tracks\\Pistes \xC3\xA9t\xC3\xA9\\\xC3\x91";
  for (const std::string& name : std::vector<std::string>{
           "C:\\Mods\\track7.sc_", accents + "and\xC3\xBA.sc_", "\\\\server\\share name\\t.sc_",
           "C:\\ends in\\", "C:\\two\\\\", "a\tb c"}) {
    std::optional<std::string> program = frame::commandLineArgument("C:\\Windows\\notepad.exe");
    std::optional<std::string> file = frame::commandLineArgument(name);
    ASSERT_TRUE(program && file) << name;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(frame::toWide(*program + " " + *file).c_str(), &count);
    ASSERT_NE(argv, nullptr);
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    EXPECT_EQ(args, (std::vector<std::wstring>{L"C:\\Windows\\notepad.exe", frame::toWide(name)}))
        << name;
  }
}

// A program run with its standard input on a pipe that this test writes
// to and holds open, its output in files of the scratch folder.
class PipedRun {
 public:
  PipedRun(const Scratch& s, const std::string& exe, const std::vector<std::string>& args) : s_(s) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr;
    if (!CreatePipe(&read, &write_, &inherited, 0)) return;
    SetHandleInformation(write_, HANDLE_FLAG_INHERIT, 0);  // the child's end alone is handed down
    HANDLE out = CreateFileW(frame::toWide(s.path("out")).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    process_ = startProcess(exe, args, s.path(""), read, out, out);
    CloseHandle(read);
    CloseHandle(out);
  }
  ~PipedRun() {
    if (process_ != nullptr) {
      TerminateProcess(process_, 99);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    closeInput();
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  bool started() const { return process_ != nullptr; }
  void type(const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(write_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }
  void closeInput() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }
  std::string shown() const { return s_.read("out"); }
  // Whether the output shows `text` `count` times within a minute (a
  // loaded Wine is slow to start a program, not this slow).
  bool shows(const std::string& text, std::size_t count = 1) const {
    for (int waited = 0; waited < 600; ++waited) {
      if (countOf(shown(), text) >= count) return true;
      Sleep(100);
    }
    return false;
  }
  // The exit status, or -1 when the program did not end within a minute.
  int end() {
    if (WaitForSingleObject(process_, 60000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
  }

 private:
  const Scratch& s_;
  HANDLE write_ = nullptr;
  HANDLE process_ = nullptr;
};

class PipedWatchTest : public testing::TestWithParam<WatchProgram> {};

// Standard input on a pipe while the watch runs, as a script types into
// it: the name piped before the watch is built (nothing of the pipe is
// held back where the watch cannot read it), a name piped while it
// watches is built and watched too, and Enter alone ends it.
TEST_P(PipedWatchTest, NamesAndEnterFromAPipeAreReadWhileWatching) {
  const WatchProgram& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText(3));
  s.write(p.binary, p.built(1));
  s.makeFolder("two");
  s.write("two/" + p.info, p.infoText(7));
  s.write("two/" + p.binary, p.built(1));
  PipedRun run(s, p.exe, {"--watch"});
  ASSERT_TRUE(run.started());
  run.type(p.info + "\r\n");
  ASSERT_TRUE(run.shows("Watching " + p.info + ": each save builds it again.")) << run.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));
  run.type("\"" + s.path("two/" + p.info) + "\"\r\n");
  ASSERT_TRUE(run.shows("Watching " + p.info + " and " + p.info)) << run.shown();
  EXPECT_BYTES_EQ(s.read("two/" + p.binary), p.built(7));
  run.type("\r\n");
  EXPECT_EQ(run.end(), 0) << run.shown();
}

// The name and Enter that came in one piece before the watch began: both
// are read, the first by the prompt, the second by the watch, which ends.
TEST_P(PipedWatchTest, ANameAndEnterInOnePieceEndTheWatch) {
  const WatchProgram& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText(3));
  s.write(p.binary, p.built(1));
  PipedRun run(s, p.exe, {"--watch"});
  ASSERT_TRUE(run.started());
  run.type(p.info + "\r\n\r\n");
  EXPECT_EQ(run.end(), 0) << run.shown();
  EXPECT_NE(run.shown().find("Watching " + p.info), std::string::npos) << run.shown();
  EXPECT_BYTES_EQ(s.read(p.binary), p.built(3));
}

INSTANTIATE_TEST_SUITE_P(Programs, PipedWatchTest, testing::ValuesIn(kWatched), ByName());

// The watch's own events over standard input on a pipe (as the process's
// own console takes it): each line ended, by CR LF, LF or CR, in turn; a
// line in the code page of a batch file's echo, as UTF-8; the end of the
// pipe closes a window of the program's own, where no one is left to
// press Enter, and ends nothing elsewhere, where each wait then waits.
TEST(WindowsTest, TheWatchReadsStandardInputOnAPipe) {
  struct Case {
    const char* name;
    std::string written;
    bool ended;
    bool alone;
    std::vector<std::string> woken;  // what each wait gives: a line, "closed" or "time"
  };
  UINT codePage = GetConsoleCP() != 0 ? GetConsoleCP() : GetOEMCP();
  char narrow[16];
  int n = WideCharToMultiByte(codePage, 0, L"\u00c9t\u00e9", 3, narrow, sizeof narrow, nullptr,
                              nullptr);
  ASSERT_GT(n, 0);
  const std::string echoed(narrow, static_cast<std::size_t>(n));
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  for (const Case& c :
       {Case{"two_lines_at_once", "t.sc_\r\n\n", false, false, {"t.sc_", "", "time"}},
        Case{"a_cr", "a\rb\r", false, false, {"a", "b", "time"}},
        Case{"no_line_end", "x", false, false, {"time"}},
        Case{"in_the_code_page", echoed + "\r\n", false, false, {"\xC3\x89t\xC3\xA9", "time"}},
        Case{"ended_in_a_window_of_its_own", "a\r\n", true, true, {"a", "closed"}},
        Case{"ended_elsewhere", "", true, false, {"time", "time"}}}) {
    SCOPED_TRACE(c.name);
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    DWORD written = 0;
    ASSERT_TRUE(c.written.empty() ||
                WriteFile(write, c.written.data(), static_cast<DWORD>(c.written.size()), &written,
                          nullptr));
    if (c.ended) {
      CloseHandle(write);
      write = nullptr;
    }
    SetStdHandle(STD_INPUT_HANDLE, read);
    {
      frame::StringOut out, err;
      frame::Console console{frame::standardInput(), out, err, false, c.alone};
      std::unique_ptr<frame::WatchEvents> events = frame::systemEvents(console);
      for (const std::string& expected : c.woken) {
        std::int64_t before = events->now();
        frame::WatchEvents::Woken w = events->wait(30);
        EXPECT_EQ(w.closed ? "closed" : w.line ? *w.line : "time", expected);
        if (expected == "time") {
          EXPECT_GE(events->now() - before, 15);
        }
      }
    }
    SetStdHandle(STD_INPUT_HANDLE, saved);
    if (write != nullptr) CloseHandle(write);  // the reader's thread ends
    CloseHandle(read);
  }
}

}  // namespace
