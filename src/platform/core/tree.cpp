// The window tree: parent and z-order links, and the queries over them (WinQueryWindow,
// WinWindowFromID, WinIsWindow, enumeration of a window's children).
#include <algorithm>

#include "core/core.h"

namespace plat::core {

// Takes w out of its parent's list only: w.parent keeps its value and w's own children stay linked
// to w. With no parent found there is no list to leave.
void Unlink(Desktop& d, Window& w) {
  Window* parent = Find(d, w.parent);
  if (!parent) return;
  auto& kids = parent->children;
  kids.erase(std::remove(kids.begin(), kids.end(), w.hwnd), kids.end());
}

// Edits the parent's list only; the child's own parent field is not written here. The child is
// removed first, so linking it again under the same parent moves it and never lists it twice. With
// [A, B, C], putting C behind B first leaves [A, B], then inserts at B's place: [A, C, B].
void LinkAt(Window& parent, HWND child, HWND insertBehind) {
  auto& kids = parent.children;
  kids.erase(std::remove(kids.begin(), kids.end(), child), kids.end());
  if (insertBehind == HWND_BOTTOM) {
    kids.insert(kids.begin(), child);
    return;
  }
  // Behind a sibling means just below it; the list runs bottom to top.
  auto it = std::find(kids.begin(), kids.end(), insertBehind);
  // A handle that is not in the list falls through to the top, and so does the child's own handle,
  // since it was just removed.
  if (insertBehind != HWND_TOP && it != kids.end()) {
    kids.insert(it, child);
    return;
  }
  kids.push_back(child);
}

// A window counts as its own descendant. A root is still compared before the walk ends, so a root
// can be the ancestor asked for.
bool IsDescendant(Desktop& d, HWND hwnd, HWND ancestor) {
  for (Window* w = Find(d, hwnd); w; w = IsRoot(w->hwnd) ? nullptr : Find(d, w->parent)) {
    if (w->hwnd == ancestor) return true;
  }
  return false;
}

// Climbs until the parent is a root; a window directly under a root is its own answer. A chain
// that breaks on the way gives NULLHANDLE.
HWND TopLevelOf(Desktop& d, HWND hwnd) {
  Window* w = FindReal(d, hwnd);
  while (w && !IsRoot(w->parent)) w = FindReal(d, w->parent);
  return w ? w->hwnd : NULLHANDLE;
}

// One hidden ancestor hides everything below it. The style test comes first, so the desktop itself
// must have WS_VISIBLE too, and a chain that ends at HWND_OBJECT is never shown.
bool IsShown(Desktop& d, const Window& w) {
  const Window* cur = &w;
  while (cur) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (cur->hwnd == HWND_DESKTOP) return true;
    if (cur->hwnd == HWND_OBJECT) return false;
    cur = Find(d, cur->parent);
  }
  return false;
}

bool InOverlay(Desktop& d, const Window& w) {
  for (const Window* cur = &w; cur && !IsRoot(cur->hwnd); cur = Find(d, cur->parent)) {
    if (cur->overlay) return true;
  }
  return false;
}

namespace {

// The sibling `step` places up (+1) or down (-1) the z-order, or 0.
HWND Sibling(Desktop& d, const Window& w, int step) {
  const Window* parent = Find(d, w.parent);
  if (!parent) return NULLHANDLE;
  const auto& kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), w.hwnd);
  if (it == kids.end()) return NULLHANDLE;
  // Signed, so that a step down from index 0 gives -1 and is caught before the cast to size_t.
  const auto pos = (it - kids.begin()) + step;
  if (pos < 0 || pos >= static_cast<long>(kids.size())) return NULLHANDLE;
  return kids[static_cast<size_t>(pos)];
}

// The owner as a window among hwnd's siblings: the owner or its ancestor that shares hwnd's
// parent; the owner itself when there is none.
HWND FrameOwner(Desktop& d, const Window& w) {
  Window* owner = FindReal(d, w.owner);
  if (!owner) return NULLHANDLE;
  for (Window* cur = owner; cur; cur = FindReal(d, cur->parent)) {
    if (cur->parent == w.parent) return cur->hwnd;
  }
  return owner->hwnd;
}

}  // namespace

}  // namespace plat::core

using namespace plat::core;

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return NULLHANDLE;
  switch (cmd) {
    case QW_PARENT:
      return IsRoot(hwnd) ? NULLHANDLE : w->parent;
    case QW_OWNER:
      // The stored owner handle may outlive its window, so it is looked up before it is handed
      // out.
      return FindReal(*d, w->owner) ? w->owner : NULLHANDLE;
    case QW_TOP:
      return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_BOTTOM:
      return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_NEXT:
      // The list runs bottom to top, so the next window, the one below, is at the lower index.
      return Sibling(*d, *w, -1);
    case QW_PREV:
      return Sibling(*d, *w, +1);
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      Window* top = FindReal(*d, TopLevelOf(*d, hwnd));
      return top ? Sibling(*d, *top, cmd == QW_NEXTTOP ? -1 : +1) : NULLHANDLE;
    }
    case QW_FRAMEOWNER:
      return FrameOwner(*d, *w);
    default:
      return Fail(PMERR_INVALID_PARAMETER, NULLHANDLE);
  }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  auto d = DesktopState().Lock();
  Window* parent = FindOrFail(*d, hwndParent);
  if (!parent) return NULLHANDLE;
  // Searches direct children only, from the top of the z-order, so the topmost wins when several
  // share an id.
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
    const Window* child = FindReal(*d, *it);
    // Only the low 16 bits of the id count: 0x10005 finds the child with id 5.
    if (child && child->id == static_cast<USHORT>(id)) return child->hwnd;
  }
  return NULLHANDLE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  (void)hab;  // a handle is valid for every thread of the process
  auto d = DesktopState().Lock();
  return Find(*d, hwnd) != nullptr ? TRUE : FALSE;
}

// Takes a snapshot of the direct children's handles, so later changes to the z-order or new
// windows don't disturb a running enumeration.
HENUM WinBeginEnumWindows(HWND hwnd) {
  if (plat::FailpointHit("WinBeginEnumWindows")) return NULLHANDLE;
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return NULLHANDLE;
  Enumeration e;
  e.windows.assign(w->children.rbegin(), w->children.rend());  // top of the z-order first
  const HENUM henum = d->nextEnum++;
  // Skips 0 on wraparound, because NULLHANDLE is the failure result.
  if (d->nextEnum == 0) d->nextEnum = 1;
  d->enums.emplace_back(henum, std::move(e));
  return henum;
}

HWND WinGetNextWindow(HENUM henum) {
  auto d = DesktopState().Lock();
  for (auto& [h, e] : d->enums) {
    if (h != henum) continue;
    while (e.next < e.windows.size()) {
      const HWND next = e.windows[e.next++];
      if (FindReal(*d, next)) return next;  // a window destroyed meanwhile is skipped
    }
    // The end of the list is not an error, and the entry stays until WinEndEnumWindows removes it.
    return NULLHANDLE;
  }
  return Fail(PMERR_INVALID_HENUM, NULLHANDLE);
}

BOOL WinEndEnumWindows(HENUM henum) {
  auto d = DesktopState().Lock();
  auto it = std::find_if(d->enums.begin(), d->enums.end(),
                         [&](const auto& entry) { return entry.first == henum; });
  if (it == d->enums.end()) return Fail(PMERR_INVALID_HENUM, FALSE);
  d->enums.erase(it);
  return TRUE;
}
