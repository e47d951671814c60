/*
 * Ties the SCR reader, encoder, decoder and comparison into the one tool() that the frame runs. A
 * conversion goes from info text through readScrInfo() to a ScrConversion, which holds the
 * finished bytes in memory and can compare, summarize or write them. Files opened here pass
 * through openScr(), so their counts are known to fit their length before an entry is looked at.
 */
#include "ostrel/ostrel_tool.h"

#include "frame/binary/binary_reader.h"
#include "frame/binary/byte_window.h"
#include "frame/run/program_files.h"
#include "frame/text/line_reader.h"
#include "ostrel/scr_changes.h"
#include "ostrel/scr_decode.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"

namespace ostrel {

namespace {

// The --help text, kept in usage.txt beside this file: the release's
// README.txt shows the same text.
const char kUsage[] =
#include "usage.inc"
    ;

}  // namespace

const frame::ToolProfile& profile() {
  // Built at the first call and alive until the program ends, so the returned reference stays
  // valid.
  static const frame::ToolProfile kProfile = {
      frame::kOstrelFiles,
      frame::kQuarvelFiles,
      frame::Banner{"Ostrel v1.2 (98-07-02)",
                    "by the Ostrel and Quarvel developers, for track modders"},
      "input SCR info filename: ",
      kUsage,
      frame::BinaryFile::kBuiltWhole,
  };
  return kProfile;
}

namespace {

// The SCR file `path`, opened, its counts checked against its length.
frame::BinaryReader openScr(const std::string& path, ScrShape* shape = nullptr) {
  // 12 bytes is the longer of the two headers, enough for scrShape() to read both entry counts.
  frame::BinaryReader file = frame::BinaryReader::open(path, 12);
  ScrShape checked = scrShape(file.bytes(), file.size(), path);
  if (shape != nullptr) *shape = checked;
  return file;
}

// The SCR file `path`, opened to be compared: its counts fit its length,
// and it is read a window at a time as the comparison goes.
frame::BinaryReader openForCompare(const std::string& path) {
  ScrShape shape;
  frame::BinaryReader file = openScr(path, &shape);
  if (shape.size() > frame::kComparedBytes) {
    throw frame::Failure::tooLarge(path, "holds " + std::to_string(shape.n1 + shape.n2) +
                                             " entries, too many to be compared one by one");
  }
  return file;
}

frame::ChangeList compareScr(const std::string& before, const std::string& after) {
  frame::BinaryReader old = openForCompare(before);
  frame::BinaryReader now = openForCompare(after);
  frame::ByteWindow a(old.handle(), old.size()), b(now.handle(), now.size());
  // Failures in here name `before`; `after` has already had its counts checked under its own path.
  frame::ChangeList changes = scrChanges(a, b, before);
  // Only after the last read: a file whose length changed during the comparison fails here instead
  // of giving a wrong list.
  old.checkEnd();
  now.checkEnd();
  return changes;
}

class ScrConversion : public frame::Conversion {
 public:
  // Encodes at once, so the comparison, the summary and the output all use the same bytes.
  ScrConversion(const frame::RunPlan& plan, const ScrInfo& info)
      : target_(plan.target()), exists_(plan.targetExists), info_(info), bytes_(encodeScr(info)) {}

  std::optional<frame::ChangeList> changes() override {
    // No target means no list at all, which differs from a list without changes.
    if (!exists_) return std::nullopt;
    frame::BinaryReader old = openForCompare(target_);
    frame::ByteWindow before(old.handle(), old.size()), after(bytes_);
    frame::ChangeList changes = scrChanges(before, after, target_);
    old.checkEnd();
    return changes;
  }

  std::string summary() const override {
    // Counts are stored signed but mean unsigned values. With two views of 2 and 3 entries this
    // gives "2 + 3 entries, 92 bytes", from 12 + 16 * 5.
    std::string entries = std::to_string(static_cast<std::uint32_t>(info_.entryCount[0]));
    if (info_.twoViews()) {
      entries += " + " + std::to_string(static_cast<std::uint32_t>(info_.entryCount[1]));
    }
    return target_ + " would be written: view count " + std::to_string(info_.viewCount) + ", " +
           entries + (info_.entries() == 1 ? " entry, " : " entries, ") +
           std::to_string(bytes_.size()) + " bytes";
  }

  void writeTo(frame::SafeOutputFile& out) override { out.write(bytes_); }

 private:
  std::string target_;
  bool exists_;
  ScrInfo info_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<frame::Conversion> convertScr(const frame::RunPlan& plan,
                                              frame::Warnings& warnings) {
  // An error in the text throws from readScrInfo(), before any conversion exists to be written.
  frame::LineReader reader = frame::LineReader::open(plan.names.read);
  ScrInfo info = readScrInfo(reader, warnings);
  reader.close();
  return std::make_unique<ScrConversion>(plan, info);
}

const frame::Tool& tool() {
  // The lambda is needed because openScr() takes a second parameter, and its default is lost when
  // the function is passed as a value.
  static const frame::Tool kTool = {profile(), convertScr, openScrDecoding, compareScr,
                                    [](const std::string& path) { return openScr(path); }};
  return kTool;
}

}  // namespace ostrel
