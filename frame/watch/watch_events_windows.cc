#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frame/base/windows_text.h"
#include "frame/console/console_windows.h"
#include "frame/console/input_line.h"
#include "frame/files/file_names.h"
#include "frame/files/path_parts.h"
#include "frame/watch/watch_events.h"

namespace frame {
namespace {

constexpr DWORD kFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// How often a folder removed is looked for again.
constexpr std::int64_t kFolderLookMs = 250;

bool sameNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// One folder's handle, read for changes without blocking: an event is
// signalled when a read has brought notices.
class FolderWatch {
 public:
  explicit FolderWatch(std::wstring path) : path_(std::move(path)) {
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    open();
  }
  ~FolderWatch() {
    close();
    if (overlapped_.hEvent != nullptr) CloseHandle(overlapped_.hEvent);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool watched() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE event() const { return overlapped_.hEvent; }
  const std::wstring& path() const { return path_; }

  bool open() {
    handle_ = CreateFileW(
        path_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched() && !ask()) close();
    return watched();
  }

  // The names changed since the last call, each with whether its bytes
  // were written (not only renamed or removed); `overflow` when notices were
  // lost. False when the folder can no longer be watched (it was removed).
  bool take(std::vector<std::pair<std::wstring, bool>>& names, bool& overflow) {
    DWORD got = 0;
    if (!GetOverlappedResult(handle_, &overlapped_, &got, FALSE)) {
      close();
      return false;
    }
    if (got == 0) overflow = true;
    for (DWORD at = 0; got > 0;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      names.emplace_back(std::move(name),
                         info->Action == FILE_ACTION_MODIFIED || info->Action == FILE_ACTION_ADDED);
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    if (!ask()) {
      close();
      return false;
    }
    return true;
  }

 private:
  bool ask() {
    ResetEvent(overlapped_.hEvent);
    return ReadDirectoryChangesW(handle_, buffer_, sizeof buffer_, FALSE, kFilter, nullptr,
                                 &overlapped_, nullptr) != 0;
  }
  void close() {
    if (!watched()) return;
    CancelIo(handle_);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped_{};
  alignas(DWORD) unsigned char buffer_[16 * 1024];
};

bool isConsoleInput(HANDLE in) {
  DWORD mode;
  return GetConsoleMode(in, &mode) != 0;
}

// Standard input that is no console (a pipe, a file), which no wait of
// Windows can wait on with the folders: a thread of its own reads it, a
// piece at a time, and `ready` is signalled when a piece (or the end) is
// there. It starts at the watch's first wait for input, and reads the
// next piece only once the watch took this one. The thread may
// outlive the watch, blocked in a read no one ends, so what it uses is
// shared with it, and let go by whichever is last; it reads a handle of
// its own, which no close of standard input can pull from under it.
class PipeInput {
 public:
  static std::shared_ptr<PipeInput> start(HANDLE in) {
    auto input = std::make_shared<PipeInput>();
    HANDLE own = nullptr;
    if (input->ready_ == nullptr || input->taken_ == nullptr ||
        !DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      return nullptr;
    }
    std::thread([input, own] {
      input->readAll(own);
      CloseHandle(own);
    }).detach();
    return input;
  }
  PipeInput()
      : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        taken_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~PipeInput() {
    if (ready_ != nullptr) CloseHandle(ready_);
    if (taken_ != nullptr) CloseHandle(taken_);
  }
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;

  HANDLE ready() const { return ready_; }
  // The bytes read since the last call; false at the end of input, once
  // every byte before it was taken.
  bool take(std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes = std::move(bytes_);
    bytes_.clear();
    if (ended_) return !bytes.empty();
    ResetEvent(ready_);
    SetEvent(taken_);
    return true;
  }

 private:
  void readAll(HANDLE handle) {
    for (;;) {
      char buffer[4096];
      DWORD got = 0;
      // A pipe whose writers are all gone fails (ERROR_BROKEN_PIPE); a
      // file reads 0 bytes at its end.
      bool read = ReadFile(handle, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0;
      // A Ctrl-Z ends the text, as at the prompt (console_windows.cc).
      const char* end = read ? std::find(buffer, buffer + got, kEndOfText) : buffer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.append(buffer, static_cast<std::size_t>(end - buffer));
        if (!read || end != buffer + got) {
          read = false;
          ended_ = true;
        }
      }
      SetEvent(ready_);
      if (!read) return;
      WaitForSingleObject(taken_, INFINITE);
    }
  }

  HANDLE ready_;
  HANDLE taken_;
  std::mutex mutex_;
  std::string bytes_;
  bool ended_ = false;
};

class DirectoryNotices : public FolderNotices {
 public:
  bool follow(std::size_t file, const std::string& path) override {
    std::string folder = fullFolderOf(path);
    std::wstring wide = toWide(folder);
    std::size_t at = 0;
    while (at < folders_.size() && !sameNoCase(folders_[at]->path(), wide)) ++at;
    if (at == folders_.size()) folders_.push_back(std::make_unique<FolderWatch>(wide));
    if (files_.size() <= file) files_.resize(file + 1);
    files_[file] = {at, toWide(nameOf(path)), true};
    // A share may be written from other machines, which no notice tells.
    UINT drive = GetDriveTypeW(wide.substr(0, 3).c_str());
    return folders_[at]->watched() && drive != DRIVE_REMOTE && wide.rfind(L"\\\\", 0) != 0;
  }

  Got wait(std::int64_t ms, bool input, char key) override {
    Got got;
    std::vector<HANDLE> handles;
    std::vector<std::size_t> of;  // the folder of each handle
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (!folders_[f]->watched()) continue;
      handles.push_back(folders_[f]->event());
      of.push_back(f);
    }
    bool lost = handles.size() < folders_.size();
    if (lost) ms = ms < 0 ? kFolderLookMs : std::min(ms, kFolderLookMs);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const bool console = isConsoleInput(in);
    if (input && !console) {
      if (!pipe_) pipe_ = PipeInput::start(in);
      input = pipe_ != nullptr;
      if (input) in = pipe_->ready();
    }
    if (input) handles.push_back(in);
    DWORD timeout = ms < 0 ? INFINITE : static_cast<DWORD>(std::min<std::int64_t>(ms, 0x7fffffff));
    DWORD r = handles.empty() ? (Sleep(timeout), WAIT_TIMEOUT)
                              : WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                       handles.data(), FALSE, timeout);
    // Every folder signalled is read, not only the first one.
    for (std::size_t h = 0; h < of.size(); ++h) {
      if (WaitForSingleObject(handles[h], 0) == WAIT_OBJECT_0) takeFolder(of[h], got);
    }
    if (input && r != WAIT_TIMEOUT && WaitForSingleObject(in, 0) == WAIT_OBJECT_0) {
      if (!console) {
        got.input = true;
      } else if (keyTyped(in, key)) {
        got.key = true;
      } else {
        got.input = keyWaits(in);
      }
    }
    if (lost) lookForLost(got);
    return got;
  }

  bool readInput(Console& console, LineSplitter& lines) override {
    if (pipe_) return readPiped(lines);
    // A line typed at the console, read as a prompt reads it, echoed.
    std::string line = readInputLine(console) + "\n";
    lines.add(line.data(), line.size());
    return true;
  }

  // A writer that holds the file open shares no reading with a reader that
  // shares no writing: the open fails while it writes.
  bool beingWritten(const std::string& path) override {
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
  }

 private:
  struct File {
    std::size_t folder = 0;
    std::wstring name;
    bool used = false;
  };

  void touchFolder(std::size_t folder, bool ended, Got& got) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].used && files_[i].folder == folder) got.touched.push_back({i, ended, false});
    }
  }

  void takeFolder(std::size_t f, Got& got) {
    std::vector<std::pair<std::wstring, bool>> names;
    bool overflow = false;
    if (!folders_[f]->take(names, overflow) || overflow) {
      touchFolder(f, !overflow, got);
      return;
    }
    for (const auto& [name, wrote] : names) {
      for (std::size_t i = 0; i < files_.size(); ++i) {
        // Windows tells of no close: a save is taken as ended once no
        // writer holds the file (beingWritten()).
        if (files_[i].used && files_[i].folder == f && sameNoCase(files_[i].name, name)) {
          got.touched.push_back({i, true, wrote});
        }
      }
    }
  }

  void lookForLost(Got& got) {
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (!folders_[f]->watched() && folders_[f]->open()) touchFolder(f, true, got);
    }
  }

  static bool typesALetter(const INPUT_RECORD& e) {
    return e.EventType == KEY_EVENT && e.Event.KeyEvent.bKeyDown &&
           e.Event.KeyEvent.uChar.UnicodeChar != 0;
  }

  // The console's input holds events: keys, but also the mouse and the
  // focus. Those before the first key that types a letter (or Enter) are
  // read and let go; that key, and what follows it, are left for the line
  // to be read, echoed, as a prompt reads it.
  static bool keyWaits(HANDLE in) {
    INPUT_RECORD events[64];
    DWORD got = 0;
    if (!PeekConsoleInputW(in, events, 64, &got)) return false;
    DWORD before = 0;
    while (before < got && !typesALetter(events[before])) ++before;
    if (before > 0) {
      DWORD read = 0;
      ReadConsoleInputW(in, events, before, &read);
    }
    return before < got;
  }

  // Whether the keys waiting are the letter `key` pressed alone
  // (isKeyAlone()); if so, they are read, and no line starts with them.
  static bool keyTyped(HANDLE in, char key) {
    if (key == 0) return false;
    INPUT_RECORD events[64];
    DWORD got = 0;
    if (!PeekConsoleInputW(in, events, 64, &got) || got == 0) return false;
    std::wstring typed;
    for (DWORD i = 0; i < got; ++i) {
      if (!typesALetter(events[i])) continue;
      const KEY_EVENT_RECORD& k = events[i].Event.KeyEvent;
      typed.append(std::max<WORD>(k.wRepeatCount, 1), k.uChar.UnicodeChar);
    }
    if (!isKeyAlone(typed, key)) return false;
    DWORD read = 0;
    ReadConsoleInputW(in, events, got, &read);
    return true;
  }

  // A line of standard input that is no console, whole: its bytes taken
  // as a batch file writes them (pipedLineText()).
  bool readPiped(LineSplitter& lines) {
    std::string bytes;
    if (!pipe_->take(bytes)) return false;
    piped_.add(bytes.data(), bytes.size());
    while (std::optional<std::string> line = piped_.next()) {
      std::string text = pipedLineText(*line) + "\n";
      lines.add(text.data(), text.size());
    }
    return true;
  }

  std::vector<std::unique_ptr<FolderWatch>> folders_;
  std::vector<File> files_;
  std::shared_ptr<PipeInput> pipe_;  // standard input, when it is no console
  LineSplitter piped_;               // its bytes, split into lines as they come
};

}  // namespace

std::unique_ptr<FolderNotices> systemNotices() { return std::make_unique<DirectoryNotices>(); }

}  // namespace frame
