// Window words: QWL_USER (a pointer-sized slot at 0), the further 4-byte slots of the class's
// window data (indices 4, 8, ...), QWL_STYLE and QWS_ID; and the platform's control data and
// overlay flag. All under the desktop lock, so any thread may read them (the program's
// population thread reads its client's QWL_USER).
#include "core/core.h"
#include "core/entered_window.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

// The 4-byte slot at a byte index beyond QWL_USER, or nullptr.
ULONG* Slot(Window& w, LONG index) {
  if (index < 4 || index % 4 != 0) return nullptr;
  const size_t i = static_cast<size_t>(index / 4 - 1);
  return i < w.words.size() ? &w.words[i] : nullptr;
}

// Applies a style change; true when visibility changed.
bool SetStyle(Window& w, ULONG style) {
  const bool was = (w.style & WS_VISIBLE) != 0;
  w.style = style;
  return was != ((style & WS_VISIBLE) != 0);
}

}  // namespace

}  // namespace plat::core

namespace plat {

using namespace core;

void SetControlData(HWND hwnd, std::unique_ptr<ControlData> data) {
  std::unique_ptr<ControlData> old;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, hwnd);
    if (!w) return;  // `data` goes with this call
    old = std::move(w->control);
    w->control = std::move(data);
  }
}

ControlData* GetControlData(HWND hwnd) {
  auto d = DesktopState().Lock();
  Window* w = FindReal(*d, hwnd);
  return w ? w->control.get() : nullptr;
}

ControlData* GetControlData(HWND hwnd, ULONG* style) {
  if (tEntered.hwnd == hwnd) {  // the procedure's first look, nothing in between
    tEntered.hwnd = NULLHANDLE;
    *style = tEntered.style;
    return tEntered.control;
  }
  auto d = DesktopState().Lock();
  Window* w = FindReal(*d, hwnd);
  *style = w ? w->style : 0;
  return w ? w->control.get() : nullptr;
}

void SetOverlay(HWND hwnd, bool overlay) {
  auto d = DesktopState().Lock();
  if (Window* w = FindReal(*d, hwnd)) {
    w->overlay = overlay;
    w->overlaySeq = ++d->overlayCounter;
  }
}

}  // namespace plat

using namespace plat::core;

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  if (plat::FailpointHit("WinQueryWindowPtr")) return nullptr;
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
  if (!w) return PVOID{nullptr};
  if (index == QWL_USER) return reinterpret_cast<PVOID>(w->user);
  if (ULONG* slot = Slot(*w, index)) return reinterpret_cast<PVOID>(static_cast<uintptr_t>(*slot));
  return Fail(PMERR_INVALID_PARAMETER, PVOID{nullptr});
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  if (plat::FailpointHit("WinSetWindowPtr")) return FALSE;
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
  if (!w) return FALSE;
  if (index != QWL_USER) return Fail(PMERR_INVALID_PARAMETER, FALSE);  // only QWL_USER holds one
  w->user = reinterpret_cast<uintptr_t>(p);
  return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return ULONG{0};
  if (index == QWL_STYLE) return w->style;
  if (index == QWL_USER) return static_cast<ULONG>(w->user);
  if (ULONG* slot = Slot(*w, index)) return *slot;
  return Fail(PMERR_INVALID_PARAMETER, ULONG{0});
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  return WinSetWindowBits(hwnd, index, ul, 0xFFFFFFFFUL);
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return USHORT{0};
  if (index == QWS_ID) return w->id;
  return Fail(PMERR_INVALID_PARAMETER, USHORT{0});
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  if (plat::FailpointHit("WinSetWindowBits")) return FALSE;
  bool visibilityChanged = false;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
    if (!w) return FALSE;
    auto merge = [&](ULONG old) { return (old & ~flMask) | (flData & flMask); };
    if (index == QWL_STYLE) {
      visibilityChanged = SetStyle(*w, merge(w->style));
    } else if (index == QWL_USER) {
      w->user = merge(static_cast<ULONG>(w->user));
    } else if (ULONG* slot = Slot(*w, index)) {
      *slot = merge(*slot);
    } else {
      return Fail(PMERR_INVALID_PARAMETER, FALSE);
    }
  }
  if (visibilityChanged) {
    InvalidateWindow(hwnd, true);
    plat::display::MarkDirty();
  }
  return TRUE;
}
