#include "ostrel/ostrel_tool.h"

#include "frame/file_names.h"
#include "frame/line_reader.h"
#include "frame/safe_output.h"
#include "ostrel/scr_decode.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

namespace ostrel {

const frame::ToolProfile& profile() {
  static const frame::ToolProfile kProfile = {
      "ostrel",
      "Ostrel v1.2 (98-07-02)",
      "by the Ostrel and Quarvel developers, for track modders",
      "input SCR info filename: ",
      ".sc_",
      ".scr",
      "usage: ostrel [--] [TRACK.sc_]\n"
      "       ostrel --check [--] TRACK.sc_\n"
      "       ostrel [--decode] [-o FILE] [--] TRACK.scr\n"
      "       ostrel --help | --version\n"
      "\n"
      "Builds the SCR file TRACK.scr, beside the info file, from the SCR info\n"
      "file TRACK.sc_. Without a name, asks for one. The new file replaces an\n"
      "existing TRACK.scr only once it is complete.\n"
      "\n"
      "--check reads TRACK.sc_ as a run would and writes nothing: it prints\n"
      "every error and warning, and one line saying what a run would write.\n"
      "Its exit status is 0 when there is nothing to report, 1 otherwise.\n"
      "\n"
      "--decode turns an SCR file back into SCR info text, from which ostrel\n"
      "builds the same file again. It writes TRACK.sc_ beside the SCR file, but\n"
      "never replaces an existing one; -o FILE writes FILE instead (replacing\n"
      "it), and -o - writes the text to stdout. A name that ends in .scr, such\n"
      "as a file dropped on the program, is decoded without --decode.\n"
      "\n"
      "Info files are ANSI or UTF-8 text (with or without a byte-order mark);\n"
      "UTF-16 text (Notepad's \"Unicode\") and binary files are refused.\n"
      "\n"
      "Exit status: 0 when the file was written, 1 otherwise.\n",
      "quarvel",
      ".ca_",
      ".cam",
      "a CAM info file",
      "a CAM file",
  };
  return kProfile;
}

namespace {

class ScrConversion : public frame::Conversion {
 public:
  ScrConversion(std::string target, const ScrInfo& info)
      : target_(std::move(target)), info_(info), bytes_(encodeScr(info)) {}

  std::string summary() const override {
    std::string entries = std::to_string(static_cast<std::uint32_t>(info_.entryCount[0]));
    if (info_.twoViews()) {
      entries += " + " + std::to_string(static_cast<std::uint32_t>(info_.entryCount[1]));
    }
    return target_ + " would be written: view count " + std::to_string(info_.viewCount) + ", " +
           entries + (info_.entries() == 1 ? " entry, " : " entries, ") +
           std::to_string(bytes_.size()) + " bytes";
  }

  void write() override {
    frame::SafeOutputFile file(target_);
    file.write(bytes_);
    file.commit();
  }

 private:
  std::string target_;
  ScrInfo info_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<frame::Conversion> convertScr(frame::RunNames& names, frame::Warnings& warnings) {
  frame::FoundName output = frame::findNoCase(names.outputName, warnings);
  if (output.kind == frame::FoundName::Kind::kOtherCase) names.outputName = output.path;

  frame::LineReader reader = frame::LineReader::open(names.infoPath);
  ScrInfo info = readScrInfo(reader, warnings);
  reader.close();
  return std::make_unique<ScrConversion>(names.outputName, info);
}

const frame::Tool& tool() {
  static const frame::Tool kTool = {profile(), convertScr, decodeScrFile};
  return kTool;
}

}  // namespace ostrel
