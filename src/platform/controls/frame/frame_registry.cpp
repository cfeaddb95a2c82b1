// What the frames of the process share: the list of frames (for the window list and F6), the
// next cascading position, the slots of minimized bars and the one open window list. Frames may
// belong to different threads, so all of it is one guarded state, FrameState(), whose lock is
// never held while a window procedure runs.
#include <algorithm>

#include "controls/frame/frame.h"
#include "internal/guarded.h"

namespace plat::frame {
namespace {

struct Entry {
  HWND hwnd = NULLHANDLE;
  ULONG flags = 0;
  int minSlot = -1;  // the minimized bar's slot, -1 when not minimized
};

struct Registry {
  std::vector<Entry> frames;  // in the order they were made
  int cascadeNext = 0;        // index of the next cascading rectangle
  HWND windowList = NULLHANDLE;
};

Guarded<Registry>& FrameState() { return NeverDestroyed<Guarded<Registry>>(); }

Entry* Find(Registry& r, HWND hwnd) {
  auto it = std::find_if(r.frames.begin(), r.frames.end(),
                         [hwnd](const Entry& e) { return e.hwnd == hwnd; });
  return it == r.frames.end() ? nullptr : &*it;
}

}  // namespace

void RegistryAdd(HWND frame, ULONG flags) {
  auto r = FrameState().Lock();
  if (!Find(*r, frame)) r->frames.push_back(Entry{frame, flags, -1});
}

void RegistryRemove(HWND frame) {
  auto r = FrameState().Lock();
  std::erase_if(r->frames, [frame](const Entry& e) { return e.hwnd == frame; });
  // With every frame gone, the next one starts the cascade again at the top left.
  if (r->frames.empty()) r->cascadeNext = 0;
}

bool IsFrame(HWND hwnd) {
  auto r = FrameState().Lock();
  return Find(*r, hwnd) != nullptr;
}

std::vector<HWND> TaskListFrames() {
  auto r = FrameState().Lock();
  std::vector<HWND> out;
  for (const Entry& e : r->frames)
    if (e.flags & FCF_TASKLIST) out.push_back(e.hwnd);
  return out;
}

CellRect NextCascadeRect() {
  const int cols = ScreenCols();
  const int rows = ScreenRows();
  const int workRows = WorkRows();
  auto r = FrameState().Lock();
  return CascadeRect(r->cascadeNext, cols, rows, workRows, &r->cascadeNext);
}

int TakeMinimizedSlot(HWND frame) {
  auto r = FrameState().Lock();
  Entry* self = Find(*r, frame);
  if (self && self->minSlot >= 0) return self->minSlot;
  int slot = 0;
  while (std::any_of(r->frames.begin(), r->frames.end(),
                     [slot](const Entry& e) { return e.minSlot == slot; }))
    ++slot;
  if (self) self->minSlot = slot;
  return slot;
}

void ReleaseMinimizedSlot(HWND frame) {
  auto r = FrameState().Lock();
  if (Entry* e = Find(*r, frame)) e->minSlot = -1;
}

HWND OpenWindowListHandle() {
  auto r = FrameState().Lock();
  return r->windowList;
}

void SetOpenWindowList(HWND list) {
  auto r = FrameState().Lock();
  r->windowList = list;
}

}  // namespace plat::frame
