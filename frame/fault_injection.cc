/*
 * Keeps the hook and the copy limit as state of the whole process.
 */
#include "frame/fault_injection.h"

namespace frame {
namespace {

FaultHook& hook() {
  static FaultHook installed;
  return installed;
}

std::uint64_t copyLimit = UINT64_MAX;

}  // namespace

void setFaultHook(FaultHook h) { hook() = std::move(h); }

int injectedFault(FileOperation operation, const std::string& path) {
  // Calling an empty std::function would throw, so the hook is tested first.
  return hook() ? hook()(operation, path) : 0;
}

void setKernelCopyLimit(std::uint64_t bytes) { copyLimit = bytes; }

std::uint64_t kernelCopyLimit() { return copyLimit; }

}  // namespace frame
