#include "quarvel/quarvel_tool.h"

#include <algorithm>

#include "frame/files/os_file.h"
#include "frame/run/program_files.h"
#include "frame/text/line_reader.h"
#include "quarvel/cam_changes.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

namespace quarvel {

namespace {

// The --help text, kept in usage.txt beside this file: the release's
// README.txt shows the same text.
const char kUsage[] =
#include "usage.inc"
    ;

}  // namespace

const frame::ToolProfile& profile() {
  static const frame::ToolProfile kProfile = {
      frame::kQuarvelFiles,
      frame::kOstrelFiles,
      frame::Banner{"Quarvel v1.1 (98-07-01)",
                    "by the Ostrel and Quarvel developers, for track modders"},
      "input CAM info filename: ",
      kUsage,
      frame::BinaryFile::kOldOneNeeded,
  };
  return kProfile;
}

namespace {

std::uint64_t tailOf(const OldCamFile& cam) { return cam.file.size() - cam.block.tailOffset; }

// The camera block of `cam`, to be compared a window at a time.
frame::ByteWindow blockOf(OldCamFile& cam) {
  if (cam.block.tailOffset > frame::kComparedBytes) {
    throw frame::Failure::tooLarge(cam.file.path(),
                                   "holds " + std::to_string(cam.block.cameraCount) +
                                       " cameras, too many to be compared one by one");
  }
  return frame::ByteWindow(cam.file.handle(), cam.block.tailOffset);
}

// Whether the tails of `a` and `b`, of one length, hold the same bytes:
// read a piece at a time, as a tail may be large.
bool sameTails(OldCamFile& a, OldCamFile& b) {
  std::uint64_t left = tailOf(a);
  a.file.handle().seek(a.block.tailOffset);
  b.file.handle().seek(b.block.tailOffset);
  std::string pa(1 << 16, '\0'), pb(1 << 16, '\0');
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, pa.size()));
    a.file.handle().readExactly(pa.data(), n);
    b.file.handle().readExactly(pb.data(), n);
    if (pa.compare(0, n, pb, 0, n) != 0) return false;
    left -= n;
  }
  return true;
}

frame::ChangeList compareCam(const std::string& before, const std::string& after) {
  OldCamFile a = openOldCam(before);
  OldCamFile b = openOldCam(after);
  frame::ByteWindow blockA = blockOf(a), blockB = blockOf(b);
  bool same = tailOf(a) == tailOf(b) && sameTails(a, b);
  frame::ChangeList changes = camFileChanges(blockA, blockB, tailOf(a), tailOf(b), same);
  a.file.checkEnd();
  b.file.checkEnd();
  return changes;
}

class CamConversion : public frame::Conversion {
 public:
  CamConversion(OldCamFile old, const CamInfo& info)
      : old_(std::move(old)),
        over_(old_.file.handle().id()),
        count_(info.count()),
        block_(encodeCameraBlock(info)) {}

  std::string summary() const override {
    std::uint64_t tail = old_.file.size() - old_.block.tailOffset;
    return old_.file.path() + " would be rewritten: " + std::to_string(count_) +
           (count_ == 1 ? " camera, " : " cameras, ") + std::to_string(block_.size() + tail) +
           " bytes, keeping its tail of " + std::to_string(tail) + (tail == 1 ? " byte" : " bytes");
  }

  std::optional<frame::ChangeList> changes() override {
    frame::ByteWindow before = blockOf(old_), after(block_);
    return camChanges(before, after, tailOf(old_));
  }

  // The tail comes from the file opened here: that file, and no other one
  // put there since, is the one replaced.
  std::optional<frame::FileId> madeOver() const override { return over_; }

  void writeTo(frame::SafeOutputFile& out) override {
    out.write(block_);
    out.copyFrom(old_.file.handle(), old_.block.tailOffset, tailOf(old_));
    old_.file.checkEnd();
    old_.file.close();  // before the replace: Windows cannot replace an open file
  }

 private:
  OldCamFile old_;
  frame::FileId over_;
  std::size_t count_;
  std::string block_;
};

}  // namespace

std::unique_ptr<frame::Conversion> convertCam(const frame::RunPlan& plan,
                                              frame::Warnings& warnings) {
  OldCamFile old = openOldCam(plan.target());

  frame::LineReader reader = frame::LineReader::open(plan.names.read);
  CamInfo info = readCamInfo(reader, warnings);
  reader.close();
  return std::make_unique<CamConversion>(std::move(old), info);
}

const frame::Tool& tool() {
  static const frame::Tool kTool = {profile(), convertCam, openCamDecoding, compareCam,
                                    [](const std::string& path) { return openOldCam(path).file; }};
  return kTool;
}

}  // namespace quarvel
