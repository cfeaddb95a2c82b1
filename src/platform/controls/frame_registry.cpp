// What the frames of the process share: the list of frames (for the window list and F6), the
// next cascading position, the slots of minimized bars and the one open window list. Frames may
// belong to different threads, so all of it is guarded by one mutex, never held while a window
// procedure runs.
#include <algorithm>
#include <mutex>

#include "controls/frame.h"

namespace plat::frame {
namespace {

struct Entry {
  HWND hwnd = NULLHANDLE;
  ULONG flags = 0;
  int minSlot = -1;  // the minimized bar's slot, -1 when not minimized
};

struct Registry {
  std::mutex mutex;           // guards everything below
  std::vector<Entry> frames;  // in the order they were made
  int cascadeNext = 0;        // index of the next cascading rectangle
  HWND windowList = NULLHANDLE;
};

Registry& Reg() {
  static Registry r;
  return r;
}

Entry* Find(Registry& r, HWND hwnd) {
  auto it = std::find_if(r.frames.begin(), r.frames.end(),
                         [hwnd](const Entry& e) { return e.hwnd == hwnd; });
  return it == r.frames.end() ? nullptr : &*it;
}

}  // namespace

void RegistryAdd(HWND frame, ULONG flags) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!Find(r, frame)) r.frames.push_back(Entry{frame, flags, -1});
}

void RegistryRemove(HWND frame) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::erase_if(r.frames, [frame](const Entry& e) { return e.hwnd == frame; });
  // With every frame gone, the next one starts the cascade again at the top left.
  if (r.frames.empty()) r.cascadeNext = 0;
}

bool IsFrame(HWND hwnd) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  return Find(r, hwnd) != nullptr;
}

std::vector<HWND> TaskListFrames() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<HWND> out;
  for (const Entry& e : r.frames)
    if (e.flags & FCF_TASKLIST) out.push_back(e.hwnd);
  return out;
}

CellRect NextCascadeRect() {
  const int cols = ScreenCols();
  const int rows = ScreenRows();
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  return CascadeRect(r.cascadeNext, cols, rows, &r.cascadeNext);
}

int TakeMinimizedSlot(HWND frame) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  Entry* self = Find(r, frame);
  if (self && self->minSlot >= 0) return self->minSlot;
  int slot = 0;
  while (std::any_of(r.frames.begin(), r.frames.end(),
                     [slot](const Entry& e) { return e.minSlot == slot; }))
    ++slot;
  if (self) self->minSlot = slot;
  return slot;
}

void ReleaseMinimizedSlot(HWND frame) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (Entry* e = Find(r, frame)) e->minSlot = -1;
}

HWND OpenWindowListHandle() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windowList;
}

void SetOpenWindowList(HWND list) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windowList = list;
}

}  // namespace plat::frame
