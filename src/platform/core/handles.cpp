// Window handles: a slot index in the low 16 bits and the slot's generation in the high 16 bits.
// Generations start at 1, so a handle is never 0 nor one of the reserved values HWND_DESKTOP ..
// HWND_BOTTOM (1..4). A freed slot's generation moves on, so the old handle is rejected; a slot
// whose generation would wrap is retired for good, so no handle value ever comes back.
#include "core/core.h"
#include "core/entered_window.h"

namespace plat::core {
namespace {

constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxGen = 0xFFFF;

uint32_t IndexOf(HWND h) { return h & kIndexMask; }
uint32_t GenOf(HWND h) { return h >> kIndexBits; }
HWND MakeHandle(uint32_t index, uint32_t gen) { return (gen << kIndexBits) | index; }

}  // namespace

Desktop::Desktop() {
  desktop.hwnd = HWND_DESKTOP;
  desktop.className = "#32766";
  desktop.style = WS_VISIBLE;
  object.hwnd = HWND_OBJECT;
  object.className = "#32767";
}

Guarded<Desktop>& DesktopState() {
  tEntered.hwnd = NULLHANDLE;  // a look at the window tree ends what Serve's look found
  return NeverDestroyed<Guarded<Desktop>>();
}

bool IsRoot(HWND hwnd) { return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT; }

Window* FindReal(Desktop& d, HWND hwnd) {
  const uint32_t index = IndexOf(hwnd);
  if (GenOf(hwnd) == 0 || index >= d.slots.size()) return nullptr;
  Desktop::Slot& slot = d.slots[index];
  if (slot.gen != GenOf(hwnd) || !slot.window) return nullptr;
  return slot.window.get();
}

std::shared_ptr<Queue> QueueOf(HWND hwnd) {
  auto d = DesktopState().Lock();
  Window* w = FindReal(*d, hwnd);
  return w ? w->queue : nullptr;
}

Window* Find(Desktop& d, HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return &d.desktop;
  if (hwnd == HWND_OBJECT) return &d.object;
  return FindReal(d, hwnd);
}

Window* FindOrFail(Desktop& d, HWND hwnd, Roots roots) {
  if (IsRoot(hwnd) && roots != Roots::Found) {
    return Fail(roots == Roots::Refused ? PMERR_INVALID_PARAMETER : PMERR_INVALID_HWND, nullptr);
  }
  Window* w = Find(d, hwnd);
  return w ? w : Fail(PMERR_INVALID_HWND, nullptr);
}

HWND Allocate(Desktop& d, std::unique_ptr<Window> w) {
  uint32_t index = 0;
  if (!d.freeSlots.empty()) {
    index = d.freeSlots.back();
    d.freeSlots.pop_back();
  } else {
    if (d.slots.size() > kIndexMask) return NULLHANDLE;
    index = static_cast<uint32_t>(d.slots.size());
    d.slots.emplace_back();
  }
  Desktop::Slot& slot = d.slots[index];
  const HWND hwnd = MakeHandle(index, slot.gen);
  w->hwnd = hwnd;
  slot.window = std::move(w);
  return hwnd;
}

std::unique_ptr<Window> Release(Desktop& d, HWND hwnd) {
  if (!FindReal(d, hwnd)) return nullptr;
  const uint32_t index = IndexOf(hwnd);
  Desktop::Slot& slot = d.slots[index];
  std::unique_ptr<Window> w = std::move(slot.window);
  if (slot.gen < kMaxGen) {
    ++slot.gen;
    d.freeSlots.push_back(index);
  }  // else retired: its last generation has been used
  return w;
}

}  // namespace plat::core
