// The desktop's way out of a window that does not close: the offer to end the program at once
// (see frame.h), after one window's close request or after Ctrl+Q's requests to all of them. The
// offer is made on the frame's own thread, which answers the keys while another thread of the
// program is the one that is blocked.
#include <optional>
#include <string>
#include <utility>

#include "controls/frame/frame.h"
#include "core/desktop_clock.h"
#include "display/terminal/end_now.h"
#include "internal/guarded.h"

namespace plat::frame {
namespace {

struct Offer {
  std::chrono::milliseconds after = kEndOfferAfter;
  std::function<void()> endNow;  // empty: end the process
  bool open = false;             // an offer is on the screen
};

// The offer's settings and whether one is open: process-wide, since frames of any thread may
// make it.
Guarded<Offer>& OfferState() { return NeverDestroyed<Guarded<Offer>>(); }

std::string OfferText(std::chrono::steady_clock::duration waited) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
  return "This window was asked to close " + std::to_string(seconds) +
         " s ago and is still open: it may be waiting for a file system that does not answer. "
         "End the program now, with all its windows, without waiting for it?";
}

// Notes a close request of the user's that the frame's client has had: the first that left the
// frame standing is when it was first asked. How long ago that was, when this request comes
// late enough for the offer (and no offer is open); nothing otherwise.
std::optional<std::chrono::steady_clock::duration> StuckFor(HWND frame) {
  if (!WinIsWindow(WinQueryAnchorBlock(frame), frame)) return std::nullopt;  // it closed
  FrameData* d = Data(frame);
  if (!d) return std::nullopt;
  const auto now = DesktopNow();
  if (!d->closeAsked) {
    d->closeAsked = now;
    return std::nullopt;
  }
  const auto waited = now - *d->closeAsked;
  auto o = OfferState().Lock();
  if (o->open || waited < o->after) return std::nullopt;
  return waited;
}

void OfferEndNow(HWND frame, std::chrono::steady_clock::duration waited) {
  std::function<void()> endNow;
  {
    auto o = OfferState().Lock();
    if (o->open) return;
    o->open = true;
    endNow = o->endNow;
  }
  // No is the default: Enter alone never ends the program.
  const ULONG answer =
      WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, OfferText(waited).c_str(), "Window not closing", 0,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_MOVEABLE);
  OfferState().Lock()->open = false;
  // A window that closed while the box was up needs no way out any more.
  if (answer != MBID_YES || !WinIsWindow(WinQueryAnchorBlock(frame), frame)) return;
  if (endNow) {
    endNow();
    return;
  }
  term::RestoreAndEndNow(term::kEndedNowStatus);
}

}  // namespace

void AfterCloseRequest(HWND frame) {
  if (const auto waited = StuckFor(frame)) OfferEndNow(frame, *waited);
}

void CloseAllFrames() {
  const HAB here = WinQueryAnchorBlock(HWND_DESKTOP);
  HWND stuck = NULLHANDLE;
  std::chrono::steady_clock::duration longest{};
  for (HWND f : TaskListFrames()) {
    if (!WinIsWindowVisible(f)) continue;  // gone meanwhile, or never shown
    if (WinQueryAnchorBlock(f) != here) {
      // Its own thread hears the request and decides about an offer for it.
      WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      continue;
    }
    WinSendMsg(f, WM_CLOSE, MPVOID, MPVOID);
    if (const auto waited = StuckFor(f); waited && *waited > longest) {
      stuck = f;
      longest = *waited;
    }
  }
  if (stuck) OfferEndNow(stuck, longest);
}

void SetEndOffer(std::chrono::milliseconds after, std::function<void()> endNow) {
  auto o = OfferState().Lock();
  o->after = after;
  o->endNow = std::move(endNow);
}

}  // namespace plat::frame
