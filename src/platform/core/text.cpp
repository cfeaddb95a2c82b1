// Window texts (a frame's title) and class names. The text is kept by the core under the desktop
// lock, so a thread may set the title of another thread's frame without a send; the window is
// then told WM_SETWINDOWPARAMS (mp1 and mp2 0: "your text changed"), sent when it is the calling
// thread's, posted otherwise, so it repaints its title on its own thread. The posted notice is
// one at a time (a second before the first is taken adds nothing) and rides on the window
// thread's next wake when that comes within a frame: a scan that sets a title per directory does
// not wake the user-interface thread for it apart from its sends.
#include <cstring>

#include "core/core.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

// Copies up to cchMax - 1 bytes and a terminator; returns the bytes copied.
LONG CopyOut(const std::string& s, LONG cchMax, PCH out) {
  if (!out || cchMax <= 0) return 0;
  const size_t n = std::min(s.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
  return static_cast<LONG>(n);
}

// How long a text's notice may wait for its window's thread to wake anyway: a frame of the
// display, which draws a title no sooner.
constexpr auto kTextNoticeWithin = std::chrono::milliseconds(20);

void NotifyTextChanged(HWND hwnd) {
  const std::shared_ptr<Queue> target = QueueOf(hwnd);
  if (!target) return;
  if (target->owner == std::this_thread::get_id()) {
    CallProc(hwnd, WM_SETWINDOWPARAMS, MPVOID, MPVOID);
    return;
  }
  target->PostNotice(MakeQmsg(hwnd, WM_SETWINDOWPARAMS), kTextNoticeWithin);
}

}  // namespace

}  // namespace plat::core

using namespace plat::core;

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  if (plat::FailpointHit("WinSetWindowText")) return FALSE;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
    if (!w) return FALSE;
    w->text = pszText ? pszText : "";
  }
  NotifyTextChanged(hwnd);
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  auto d = DesktopState().Lock();
  Window* w = FindReal(*d, hwnd);
  if (!w) {
    if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
    return Fail(PMERR_INVALID_HWND, LONG{0});
  }
  return CopyOut(w->text, cchBufferMax, pchBuffer);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
  if (!w) return LONG{0};
  return static_cast<LONG>(w->text.size());
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
  auto d = DesktopState().Lock();
  Window* w = Find(*d, hwnd);
  if (!w) {
    if (pch && cchMax > 0) pch[0] = '\0';
    return Fail(PMERR_INVALID_HWND, LONG{0});
  }
  return CopyOut(w->className, cchMax, pch);
}

namespace plat {

std::string WindowText(HWND hwnd) {
  auto d = core::DesktopState().Lock();
  const core::Window* w = core::FindReal(*d, hwnd);
  return w ? w->text : std::string();
}

}  // namespace plat
