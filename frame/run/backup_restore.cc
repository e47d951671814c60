#include "frame/run/backup_restore.h"

#include <utility>

#include "frame/base/diagnostic.h"
#include "frame/binary/binary_reader.h"
#include "frame/files/path_parts.h"

namespace frame {
namespace {

class Restore : public Conversion {
 public:
  Restore(const RunPlan& plan, Comparer compare)
      : names_(plan.names), exists_(plan.targetExists), compare_(std::move(compare)) {}

  std::string summary() const override {
    return names_.written + " would be back to " + nameOf(names_.read);
  }

  std::optional<ChangeList> changes() override {
    if (!exists_) return std::nullopt;
    return compare_(names_.written, names_.read);
  }

  void writeTo(SafeOutputFile& out) override {
    BinaryReader backup = BinaryReader::open(names_.read, 0);
    out.copyFrom(backup.handle(), 0, backup.size());
    backup.checkEnd();
    // Before the replace: the backup may be the .bak that the replace puts
    // the old file in, and Windows cannot replace an open file.
    backup.close();
  }

 private:
  RunNames names_;
  bool exists_;
  Comparer compare_;
};

}  // namespace

std::unique_ptr<Conversion> restoreBackup(const RunPlan& plan, Comparer compare) {
  return std::make_unique<Restore>(plan, std::move(compare));
}

std::string backText(const RunNames& names) {
  return printable(names.written) + " is back to " + printable(nameOf(names.read));
}

}  // namespace frame
