// Windows: a run ended outright from outside (TerminateProcess, as Task
// Manager's End task or a crash) in the middle of a large write leaves the
// old file whole and no temporary: the new file is marked to be deleted
// when closed, and the system closes it as the process goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "frame/base/windows_text.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

namespace {

bool holdsTemporary(const Scratch& s) {
  for (const std::string& name : s.entries()) {
    if (name.rfind(".oq-", 0) == 0) return true;
  }
  return false;
}

// How many bytes the temporary holds so far; 0 while there is none.
uint64_t temporaryLength(const Scratch& s) {
  for (const std::string& name : s.entries()) {
    if (name.rfind(".oq-", 0) != 0) continue;
    HANDLE h = CreateFileW(frame::toWide(s.path(name)).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    LARGE_INTEGER size{};
    BOOL known = GetFileSizeEx(h, &size);
    CloseHandle(h);
    if (known) return static_cast<uint64_t>(size.QuadPart);
  }
  return 0;
}

TEST(WindowsKillTest, ARunEndedMidWriteLeavesTheOldFileWholeAndNoTemporary) {
  Scratch s;
  std::string old = le32({1});
  old.resize(4 + 36 + (200u << 20), '\x5A');
  s.write("t.ca_", camCount("1") + camBlock(1));
  s.write("t.cam", old);
  std::wstring cmd = L"\"" + frame::toWide(kQuarvel.exe) + L"\" t.ca_";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring dir = frame::toWide(s.path(""));
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, dir.c_str(), &si, &pi));
  bool caught = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // Ended once the copy is well under way: the mark that makes the
    // temporary go with the process is set just after the file is made,
    // before its first byte, so a kill in the microseconds between the two
    // can still leave an empty temporary. That is not what this pins.
    if (temporaryLength(s) >= (1u << 20)) {
      caught = TerminateProcess(pi.hProcess, 9) != 0;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_TRUE(caught) << "the run was not caught in the middle of its write (exit " << code << ")";
  EXPECT_EQ(code, 9u);
  // The system may take a moment to close what the process held.
  for (int i = 0; i < 100 && holdsTemporary(s); ++i) Sleep(20);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{"t.ca_", "t.cam"}));
  EXPECT_BYTES_EQ(s.read("t.cam"), old);
}

}  // namespace
