#include "frame/fault_injection.h"

namespace frame {
namespace {

FaultHook& hook() {
  static FaultHook installed;
  return installed;
}

}  // namespace

void setFaultHook(FaultHook h) { hook() = std::move(h); }

int injectedFault(FileOperation operation, const std::string& path) {
  return hook() ? hook()(operation, path) : 0;
}

}  // namespace frame
