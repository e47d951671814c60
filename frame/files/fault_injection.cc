/*
 * Holds the settings through which tests steer file operations: a hook that picks an errno value
 * for each operation, a limit on kernel copies and a switch that refuses shares. They last until
 * set again, so a test that changes one must put it back.
 */
#include "frame/files/fault_injection.h"

namespace frame {
namespace {

// Built at the first call, so that it is ready even for a caller that runs during static
// initialisation.
FaultHook& hook() {
  static FaultHook installed;
  return installed;
}

std::uint64_t copyLimit = UINT64_MAX;
bool refuseShares = false;

}  // namespace

const char* operationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kSync:
      return "sync";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kReplace:
      return "replace";
    case FileOperation::kSyncFolder:
      return "sync folder";
    case FileOperation::kSize:
      return "size";
    case FileOperation::kSeek:
      return "seek";
    case FileOperation::kList:
      return "list";
    case FileOperation::kLink:
      return "link";
    case FileOperation::kName:
      return "name";
    case FileOperation::kSetMode:
      return "set mode";
    case FileOperation::kFollow:
      return "follow link";
    case FileOperation::kLookUp:
      return "look up";
    case FileOperation::kHoldFolder:
      return "hold folder";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kRemove:
      return "remove";
  }
  // Reached only by a value that is no enumerator; without a default label, compilers can warn
  // when a new one has no case.
  return "?";
}

// Destroys the hook installed before, so a hook must not call this while it runs.
void setFaultHook(FaultHook h) { hook() = std::move(h); }

int injectedFault(FileOperation operation, const std::string& path) {
  return hook() ? hook()(operation, path) : 0;
}

void setKernelCopyLimit(std::uint64_t bytes) { copyLimit = bytes; }

std::uint64_t kernelCopyLimit() { return copyLimit; }

void setSharesRefused(bool refused) { refuseShares = refused; }

bool sharesRefused() { return refuseShares; }

}  // namespace frame
