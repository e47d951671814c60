// What reaches the disk, seen from the system calls of a real run (strace):
// a file that replaces another, or is made new, is flushed (fsync) after
// its last byte is written and before it takes its name; and its folder
// (where a link leads to it, the folder it is in, not the link's) is
// flushed after, so that the new name itself survives a power cut. A run
// that skipped either would leave, after a crash, an empty file or the old
// name where the user was told the new file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/info_text.h"
#include "tests/programs.h"

namespace {

// One system call of the trace, as `strace -y` prints it.
struct Call {
  std::string name;                // "fsync"
  std::vector<std::string> fds;    // the paths of its descriptor arguments, in order
  std::vector<std::string> names;  // its string arguments, in order
};

// "1234 linkat(3</d/#12>(deleted), "", AT_FDCWD</d>, "t.scr", AT_EMPTY_PATH) = 0"
Call parse(const std::string& line) {
  Call call;
  // The process id first, padded with spaces to a width of its own.
  std::size_t begin = line.find_first_not_of(' ', line.find(' '));
  std::size_t open = line.find('(', begin);
  if (begin == std::string::npos || open == std::string::npos) return call;
  call.name = line.substr(begin, open - begin);
  std::size_t end = line.rfind(") = ");
  if (end == std::string::npos) return call;  // a call unfinished, or one that never returned
  for (std::size_t i = open + 1; i < end; ++i) {
    if (line[i] == '"') {
      // A string as strace quotes it: \" and \\ stand for one character.
      std::string text;
      std::size_t j = i + 1;
      for (; j < end && line[j] != '"'; ++j) {
        if (line[j] == '\\' && j + 1 < end) ++j;
        text += line[j];
      }
      if (j >= end) break;  // cut off: nothing more of it can be read
      call.names.push_back(text);
      i = j;
    } else if (line[i] == '<') {
      std::size_t close = line.find('>', i + 1);
      if (close == std::string::npos || close >= end) break;
      call.fds.push_back(line.substr(i + 1, close - i - 1));
      i = close;
    }
  }
  return call;
}

bool isNaming(const std::string& name) {
  return name == "rename" || name == "renameat" || name == "renameat2" || name == "link" ||
         name == "linkat";
}

bool isFlush(const std::string& name) { return name == "fsync" || name == "fdatasync"; }

// The descriptor a call writes file data through, or "" for none.
std::string writtenThrough(const Call& call) {
  if (call.name == "copy_file_range" && call.fds.size() >= 2) return call.fds[1];
  if ((call.name == "write" || call.name == "pwrite64" || call.name == "writev") &&
      !call.fds.empty()) {
    return call.fds[0];
  }
  return "";
}

struct FlushCase {
  const char* name;
  const char* program;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string target;  // the file the run puts in place
  // Where `target` is a link: the file it leads to, whose folder is the
  // one that gets the new name and must be flushed.
  std::string linkTo = "";
};

class DiskFlush : public testing::TestWithParam<FlushCase> {};

TEST_P(DiskFlush, TheFileBeforeItsNameAndTheFolderAfter) {
  const FlushCase& c = GetParam();
  std::string why;
  std::string strace = usableStrace(why);
  if (strace.empty()) GTEST_SKIP() << why;
  Scratch s;
  std::string log = s.path("trace.log");  // a name no look-up of the run takes for its own
  for (const auto& [name, bytes] : c.files) {
    if (name.find('/') != std::string::npos) s.makeFolder(name.substr(0, name.rfind('/')));
    s.write(name, bytes);
  }
  if (!c.linkTo.empty()) {
    std::filesystem::create_symlink(std::filesystem::u8path(c.linkTo),
                                    std::filesystem::u8path(s.path(c.target)));
  }
  const std::string traced =
      "trace=openat,write,pwrite64,writev,copy_file_range,fsync,"
      "fdatasync,rename,renameat,renameat2,link,linkat";
  std::vector<std::string> args = straceOptions();
  args.insert(args.end(), {"-o", log, "-e", traced,
                           (std::string(c.program) == "ostrel" ? kOstrel : kQuarvel).exe});
  args.insert(args.end(), c.args.begin(), c.args.end());
  SpawnOptions o;
  o.dir = s.path("");
  ASSERT_EQ(waitFor(spawn(strace, args, o)), 0);
  std::ifstream in(log);
  std::vector<Call> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(parse(line));
  std::string folder = s.path("");
  folder.pop_back();  // as -y shows a folder: without its last '/'
  if (c.linkTo.find('/') != std::string::npos) {
    folder += "/" + c.linkTo.substr(0, c.linkTo.rfind('/'));
  }

  // The call that gives the new file its name.
  std::size_t commit = 0;
  while (commit < calls.size() && !(isNaming(calls[commit].name) && !calls[commit].names.empty() &&
                                    calls[commit].names.back() == c.target)) {
    ++commit;
  }
  ASSERT_LT(commit, calls.size()) << "the file was never named " << c.target;
  // Back through the names it had before, to the descriptor it was written
  // through: a file made without a name, or under a temporary name.
  std::string source, through;
  for (std::size_t i = commit + 1; i-- > 0;) {
    const Call& call = calls[i];
    if (i == commit ||
        (isNaming(call.name) && !call.names.empty() && call.names.back() == source)) {
      bool fromDescriptor = call.name == "linkat" && call.names.size() == 2 &&
                            call.names[0].empty() && !call.fds.empty();
      if (fromDescriptor) {
        through = call.fds[0];
        break;
      }
      source = call.names.front();
      through = folder + "/" + source;
    }
  }
  std::size_t lastWrite = calls.size();
  for (std::size_t i = 0; i < commit; ++i) {
    if (writtenThrough(calls[i]) == through) lastWrite = i;
  }
  ASSERT_LT(lastWrite, commit) << "no write to " << through << " was seen";
  bool fileFlushed = false;
  for (std::size_t i = lastWrite + 1; i < commit; ++i) {
    if (isFlush(calls[i].name) && !calls[i].fds.empty() && calls[i].fds[0] == through) {
      fileFlushed = true;
    }
  }
  EXPECT_TRUE(fileFlushed) << "the new file is not flushed between its last write and its name";
  bool folderFlushed = false;
  for (std::size_t i = commit + 1; i < calls.size(); ++i) {
    if (isFlush(calls[i].name) && !calls[i].fds.empty() && calls[i].fds[0] == folder) {
      folderFlushed = true;
    }
  }
  EXPECT_TRUE(folderFlushed) << "its folder is not flushed after the new name";
}

const std::string kCamInfo = camCount("2") + camBlock(1) + camBlock(2);
const std::string kOldCam = le32(join({{1}, camFields(1)})) + "the tail, kept";

INSTANTIATE_TEST_SUITE_P(
    Runs, DiskFlush,
    testing::Values(
        FlushCase{"a_build_over_an_old_file",
                  "ostrel",
                  {{"t.sc_", kOneEntry}, {"t.scr", "old"}},
                  {"t.sc_"},
                  "t.scr"},
        FlushCase{"a_new_build", "ostrel", {{"t.sc_", kOneEntry}}, {"t.sc_"}, "t.scr"},
        FlushCase{"a_build_through_a_link_to_another_folder",
                  "ostrel",
                  {{"t.sc_", kOneEntry}, {"real/t.scr", "old"}},
                  {"t.sc_"},
                  "t.scr",
                  "real/t.scr"},
        FlushCase{"a_build_without_backups",
                  "ostrel",
                  {{"t.sc_", kOneEntry}, {"t.scr", "old"}},
                  {"--no-backup", "t.sc_"},
                  "t.scr"},
        FlushCase{"a_rewrite_that_keeps_a_tail",
                  "quarvel",
                  {{"t.ca_", kCamInfo}, {"t.cam", kOldCam}},
                  {"t.ca_"},
                  "t.cam"},
        FlushCase{
            "a_decode_into_a_new_file", "ostrel", {{"t.scr", kOneEntryScr}}, {"t.scr"}, "t.sc_"},
        FlushCase{"a_decode_over_the_file_of_o",
                  "quarvel",
                  {{"t.cam", kOldCam}, {"mine.ca_", "old text"}},
                  {"--decode", "-o", "mine.ca_", "t.cam"},
                  "mine.ca_"}),
    ByName());

}  // namespace
