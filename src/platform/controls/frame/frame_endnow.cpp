// The desktop's way out of a window that does not close: the offer to end the program at once
// (see frame.h). The offer is made on the frame's own thread, which answers the keys while
// another thread of the program is the one that is blocked.
#include <string>
#include <utility>

#include "controls/frame/frame.h"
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

}  // namespace

void AfterCloseRequest(HWND frame) {
  if (!WinIsWindow(WinQueryAnchorBlock(frame), frame)) return;  // it closed
  FrameData* d = Data(frame);
  if (!d) return;
  const auto now = std::chrono::steady_clock::now();
  if (!d->closeAsked) {
    d->closeAsked = now;
    return;
  }
  const auto waited = now - *d->closeAsked;
  std::function<void()> endNow;
  {
    auto o = OfferState().Lock();
    if (o->open || waited < o->after) return;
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

void SetEndOffer(std::chrono::milliseconds after, std::function<void()> endNow) {
  auto o = OfferState().Lock();
  o->after = after;
  o->endNow = std::move(endNow);
}

}  // namespace plat::frame
