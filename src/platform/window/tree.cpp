// The window tree: parent and z-order links, and the queries over them (WinQueryWindow,
// WinWindowFromID, WinIsWindow, enumeration of a window's children).
#include <algorithm>

#include "window/core.h"

namespace plat::core {

// Only the parent's child list changes: w.parent keeps its value, and a parent that no longer
// resolves makes this a no-op.
void Unlink(Window& w) {
  Window* parent = Find(w.parent);
  if (!parent) return;
  auto& kids = parent->children;
  kids.erase(std::remove(kids.begin(), kids.end(), w.hwnd), kids.end());
}

// Edits this parent's list alone; the child's own parent field and any other parent's list are
// left to the caller.
void LinkAt(Window& parent, HWND child, HWND insertBehind) {
  auto& kids = parent.children;
  // Taking the child out first turns a relink under the same parent into a move, so the list never
  // names it twice.
  kids.erase(std::remove(kids.begin(), kids.end(), child), kids.end());
  if (insertBehind == HWND_BOTTOM) {
    kids.insert(kids.begin(), child);
    return;
  }
  // Behind a sibling means just below it; the list runs bottom to top.
  auto it = std::find(kids.begin(), kids.end(), insertBehind);
  // Inserting at the sibling's position pushes that sibling one place up. With kids {A, B, C},
  // putting A behind C first leaves {B, C}, then gives {B, A, C}. HWND_TOP, or a handle that is
  // not in the list, falls through to the top.
  if (insertBehind != HWND_TOP && it != kids.end()) {
    kids.insert(it, child);
    return;
  }
  kids.push_back(child);
}

bool IsDescendant(HWND hwnd, HWND ancestor) {
  // The climb ends after a root has been compared, so a root can be the ancestor. A stale hwnd
  // gives false even when both handles are equal.
  for (Window* w = Find(hwnd); w; w = IsRoot(w->hwnd) ? nullptr : Find(w->parent)) {
    if (w->hwnd == ancestor) return true;
  }
  return false;
}

// Stops below either root, so a window under HWND_OBJECT yields its ancestor there. A root or
// stale handle gives NULLHANDLE.
HWND TopLevelOf(HWND hwnd) {
  Window* w = FindReal(hwnd);
  while (w && !IsRoot(w->parent)) w = FindReal(w->parent);
  return w ? w->hwnd : NULLHANDLE;
}

bool IsShown(const Window& w) {
  const Window* cur = &w;
  while (cur) {
    // Tested before the root checks, so the desktop's own style must have WS_VISIBLE too.
    if (!(cur->style & WS_VISIBLE)) return false;
    if (cur->hwnd == HWND_DESKTOP) return true;
    if (cur->hwnd == HWND_OBJECT) return false;
    cur = Find(cur->parent);
  }
  return false;
}

bool InOverlay(const Window& w) {
  for (const Window* cur = &w; cur && !IsRoot(cur->hwnd); cur = Find(cur->parent)) {
    if (cur->overlay) return true;
  }
  return false;
}

namespace {

// The sibling `step` places up (+1) or down (-1) the z-order, or 0.
HWND Sibling(const Window& w, int step) PLAT_REQUIRES_DESKTOP {
  const Window* parent = Find(w.parent);
  if (!parent) return NULLHANDLE;
  const auto& kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), w.hwnd);
  if (it == kids.end()) return NULLHANDLE;
  // Signed arithmetic lets a step below the bottom show as -1. With three siblings, index 2 plus 1
  // is 3, past the top, and also gives 0.
  const auto pos = (it - kids.begin()) + step;
  if (pos < 0 || pos >= static_cast<long>(kids.size())) return NULLHANDLE;
  return kids[static_cast<size_t>(pos)];
}

// The owner as a window among hwnd's siblings: the owner or its ancestor that shares hwnd's
// parent; the owner itself when there is none.
HWND FrameOwner(const Window& w) PLAT_REQUIRES_DESKTOP {
  Window* owner = FindReal(w.owner);
  if (!owner) return NULLHANDLE;
  // For a top-level w owned by a control inside frame F, the climb passes the control and returns
  // F, whose parent is the desktop as w's is.
  for (Window* cur = owner; cur; cur = FindReal(cur->parent)) {
    if (cur->parent == w.parent) return cur->hwnd;
  }
  return owner->hwnd;
}

}  // namespace

}  // namespace plat::core

using namespace plat::core;

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  DesktopLock lock;
  Window* w = FindOrFail(hwnd);
  if (!w) return NULLHANDLE;
  switch (cmd) {
    case QW_PARENT:
      return IsRoot(hwnd) ? NULLHANDLE : w->parent;
    case QW_OWNER:
      // The stored owner may have been destroyed since, so its handle is checked before it is
      // returned.
      return FindReal(w->owner) ? w->owner : NULLHANDLE;
    case QW_TOP:
      return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_BOTTOM:
      return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_NEXT:
      // Next means further down the z-order, hence a lower index in the bottom-to-top list.
      return Sibling(*w, -1);
    case QW_PREV:
      return Sibling(*w, +1);
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      Window* top = FindReal(TopLevelOf(hwnd));
      return top ? Sibling(*top, cmd == QW_NEXTTOP ? -1 : +1) : NULLHANDLE;
    }
    case QW_FRAMEOWNER:
      return FrameOwner(*w);
    default:
      return Fail(PMERR_INVALID_PARAMETER, NULLHANDLE);
  }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  DesktopLock lock;
  Window* parent = FindOrFail(hwndParent);
  if (!parent) return NULLHANDLE;
  // Searches direct children only, topmost first, so the upper one wins when two share an id.
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
    const Window* child = FindReal(*it);
    // Only the low 16 bits of id count: 0x10001 finds the child with id 1.
    if (child && child->id == static_cast<USHORT>(id)) return child->hwnd;
  }
  return NULLHANDLE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  (void)hab;  // a handle is valid for every thread of the process
  DesktopLock lock;
  return Find(hwnd) != nullptr ? TRUE : FALSE;
}

HENUM WinBeginEnumWindows(HWND hwnd) {
  if (plat::FailpointHit("WinBeginEnumWindows")) return NULLHANDLE;
  Desktop& d = DesktopState();
  DesktopLock lock;
  Window* w = FindOrFail(hwnd);
  if (!w) return NULLHANDLE;
  Enumeration e;
  // A snapshot of handles: later restacking or new children do not affect a running enumeration.
  e.windows.assign(w->children.rbegin(), w->children.rend());  // top of the z-order first
  const HENUM henum = d.nextEnum++;
  // On wraparound 0 is skipped, since it is the failure return.
  if (d.nextEnum == 0) d.nextEnum = 1;
  d.enums.emplace_back(henum, std::move(e));
  return henum;
}

HWND WinGetNextWindow(HENUM henum) {
  Desktop& d = DesktopState();
  DesktopLock lock;
  for (auto& [h, e] : d.enums) {
    if (h != henum) continue;
    while (e.next < e.windows.size()) {
      const HWND next = e.windows[e.next++];
      if (FindReal(next)) return next;  // a window destroyed meanwhile is skipped
    }
    // The end of the list records no error, unlike an unknown handle, and the entry stays until
    // WinEndEnumWindows.
    return NULLHANDLE;
  }
  return Fail(PMERR_INVALID_HENUM, NULLHANDLE);
}

BOOL WinEndEnumWindows(HENUM henum) {
  Desktop& d = DesktopState();
  DesktopLock lock;
  auto it = std::find_if(d.enums.begin(), d.enums.end(),
                         [&](const auto& entry) { return entry.first == henum; });
  if (it == d.enums.end()) return Fail(PMERR_INVALID_HENUM, FALSE);
  d.enums.erase(it);
  return TRUE;
}
