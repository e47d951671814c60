/*
 * Tracks temporary files in a fixed table: a constructor claims a slot through `used`, stores the
 * path, then sets `live`, the flag removeAll() goes by. forget() clears both for reuse.
 */
#include "frame/commit/temporary_files.h"

#include "frame/commit/temporary_files_platform.h"

namespace frame {
namespace signals {
namespace {

constexpr int kSlots = 8;  // the new file, its .bak and .orig, and a .bak held back
Slot slots[kSlots];

}  // namespace

void removeAll() noexcept {
  for (Slot& slot : slots) {
    if (slot.live.load()) removeStored(slot);
  }
}

}  // namespace signals

void watchSignals() {
  static const bool installed = [] {
    SignalsHeld held;
    signals::installHandlers();
    return true;
  }();
  (void)installed;
}

RegisteredTemporary::RegisteredTemporary(const Folder& folder, const std::string& name) {
  watchSignals();
  for (int i = 0; i < signals::kSlots; ++i) {
    signals::Slot& slot = signals::slots[i];
    bool expected = false;
    // Claims atomically; with all eight slots taken, the loop ends and `slot_` stays -1.
    if (!slot.used.compare_exchange_strong(expected, true)) continue;
    if (!signals::store(slot, folder, name)) {
      slot.used.store(false);
      return;
    }
    // Set last, so that a handler never reads a half-written path.
    slot.live.store(true);
    slot_ = i;
    return;
  }
}

RegisteredTemporary::RegisteredTemporary(RegisteredTemporary&& other) noexcept
    : slot_(other.slot_) {
  other.slot_ = -1;
}

RegisteredTemporary& RegisteredTemporary::operator=(RegisteredTemporary&& other) noexcept {
  if (this != &other) {
    forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RegisteredTemporary::forget() noexcept {
  // `live` is cleared before `used`: a freed slot may be claimed and rewritten at once.
  if (slot_ < 0) return;
  signals::slots[slot_].live.store(false);
  signals::slots[slot_].used.store(false);
  slot_ = -1;
}

}  // namespace frame
