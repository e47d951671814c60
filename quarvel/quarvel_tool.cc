#include "quarvel/quarvel_tool.h"

#include "frame/file_names.h"
#include "frame/line_reader.h"
#include "frame/os_file.h"
#include "frame/safe_output.h"
#include "quarvel/cam_decode.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"

namespace quarvel {

const frame::ToolProfile& profile() {
  static const frame::ToolProfile kProfile = {
      "quarvel",
      "Quarvel v1.1 (98-07-01)",
      "by the Ostrel and Quarvel developers, for track modders",
      "input CAM info filename: ",
      ".ca_",
      ".cam",
      "usage: quarvel [--] [TRACK.ca_]\n"
      "       quarvel --check [--] TRACK.ca_\n"
      "       quarvel [--decode] [-o FILE] [--] TRACK.cam\n"
      "       quarvel --help | --version\n"
      "\n"
      "Rewrites the CAM file TRACK.cam, beside the info file, with the cameras\n"
      "of the CAM info file TRACK.ca_, keeping everything behind the old camera\n"
      "block. Without a name, asks for one. The new file replaces the old one\n"
      "only once it is complete.\n"
      "\n"
      "--check reads TRACK.ca_ and TRACK.cam as a run would and writes nothing:\n"
      "it prints every error and warning, and one line saying what a run would\n"
      "write. Its exit status is 0 when there is nothing to report, 1 otherwise.\n"
      "\n"
      "--decode turns the cameras of a CAM file back into CAM info text; run on\n"
      "that text beside the same CAM file, quarvel rewrites the same bytes. It\n"
      "writes TRACK.ca_ beside the CAM file, but never replaces an existing one;\n"
      "-o FILE writes FILE instead (replacing it), and -o - writes the text to\n"
      "stdout. A name that ends in .cam, such as a file dropped on the program,\n"
      "is decoded without --decode.\n"
      "\n"
      "Info files are ANSI or UTF-8 text (with or without a byte-order mark);\n"
      "UTF-16 text (Notepad's \"Unicode\") and binary files are refused.\n"
      "\n"
      "Exit status: 0 when the file was written, 1 otherwise.\n",
      "ostrel",
      ".sc_",
      ".scr",
      "an SCR info file",
      "an SCR file",
  };
  return kProfile;
}

namespace {

class CamConversion : public frame::Conversion {
 public:
  CamConversion(OldCamFile old, const CamInfo& info)
      : old_(std::move(old)), count_(info.count()), block_(encodeCameraBlock(info)) {}

  std::string summary() const override {
    std::uint64_t tail = old_.size - old_.block.tailOffset;
    return old_.file.path() + " would be rewritten: " + std::to_string(count_) +
           (count_ == 1 ? " camera, " : " cameras, ") + std::to_string(block_.size() + tail) +
           " bytes, keeping its tail of " + std::to_string(tail) + (tail == 1 ? " byte" : " bytes");
  }

  void write() override {
    frame::SafeOutputFile out(old_.file.path());
    out.write(block_);
    out.copyFrom(old_.file, old_.block.tailOffset, old_.size - old_.block.tailOffset);
    checkReadToTheEnd(old_);
    old_.file.close();  // before the replace: Windows cannot replace an open file
    out.commit();
  }

 private:
  OldCamFile old_;
  std::size_t count_;
  std::string block_;
};

}  // namespace

std::unique_ptr<frame::Conversion> convertCam(frame::RunNames& names, frame::Warnings& warnings) {
  frame::FoundName cam = frame::findNoCase(names.outputName, warnings);
  if (cam.kind == frame::FoundName::Kind::kMissing) throw frame::Failure::notFound(cam.path);
  names.outputName = cam.path;

  OldCamFile old = openOldCam(cam.path);

  frame::LineReader reader = frame::LineReader::open(names.infoPath);
  CamInfo info = readCamInfo(reader, warnings);
  reader.close();
  return std::make_unique<CamConversion>(std::move(old), info);
}

const frame::Tool& tool() {
  static const frame::Tool kTool = {profile(), convertCam, decodeCamFile};
  return kTool;
}

}  // namespace quarvel
