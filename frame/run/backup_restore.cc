#include "frame/run/backup_restore.h"

#include <utility>

#include "frame/base/diagnostic.h"
#include "frame/binary/binary_reader.h"
#include "frame/files/file_identity.h"
#include "frame/files/path_parts.h"

namespace frame {
namespace {

class Restore : public Conversion {
 public:
  Restore(const RunPlan& plan, const Tool& tool)
      : names_(plan.names),
        exists_(plan.targetExists),
        backup_(tool.backupOpener(plan.names.read)),
        compare_(tool.comparer) {}

  std::string summary() const override {
    return names_.written + " would be back to " + nameOf(names_.read);
  }

  std::optional<ChangeList> changes() override {
    if (!exists_) return std::nullopt;
    // A backup that is the file itself (a hard link, a link): nothing to do.
    std::optional<FileId> now = identityOf(names_.written);
    if (now && *now == backup_.handle().id()) return ChangeList(true);
    return compare_(names_.written, names_.read);
  }

  void writeTo(SafeOutputFile& out) override {
    // The backup's permission bits, not those of the file it replaces: its
    // bytes are no more anyone's to read or write than they were. Only
    // the permissions: a setuid bit has no place on a track's file.
    out.setMode(backup_.handle().mode() & 0777);
    out.copyFrom(backup_.handle(), 0, backup_.size());
    backup_.checkEnd();
    // Before the replace: the backup may be the .bak that the replace puts
    // the old file in, and Windows cannot replace an open file.
    backup_.close();
  }

 private:
  RunNames names_;
  bool exists_;
  BinaryReader backup_;
  Comparer compare_;
};

}  // namespace

std::unique_ptr<Conversion> restoreBackup(const RunPlan& plan, const Tool& tool) {
  return std::make_unique<Restore>(plan, tool);
}

std::string backText(const RunNames& names) {
  return printable(names.written) + " is back to " + printable(nameOf(names.read));
}

}  // namespace frame
