// The platform's private message range, 0x0C00 - 0x0CFF, below the program's WM_USER (0x1000).
// Every number taken from it is listed here, with what it is for, so that a new one is chosen
// where all the others can be seen and no two uses meet.
#pragma once

#include <array>

#include "pmapi.h"

namespace plat {

constexpr ULONG kFirstPrivateMsg = 0x0C00;
constexpr ULONG kLastPrivateMsg = 0x0CFF;

// 0x0C00, 0x0C01: WM_MOUSEWHEEL and WM_TERMSIZE, which windows of the program may hear too, and
// so are declared in pmapi.h.

// Posted by a frame to itself after it became active: hands the focus on to the window inside
// that should have it, once the activation is complete.
constexpr ULONG kMsgPassFocus = 0x0C40;
// Posted to the open window list when the frames it shows changed.
constexpr ULONG kMsgListRefresh = 0x0C41;
// Queued as input for the edit field with the focus when text was pasted: it takes the text with
// TakePastedText.
constexpr ULONG kMsgPaste = 0x0C42;
// WinPopupMenu's request, sent to the menu so that it runs on the menu's own thread; mp1 points
// to the request.
constexpr ULONG kMsgPopup = 0x0CF0;

// (The edit field's notification codes MLN_KEYENTER .. MLN_KILLFOCUS, 0x0C10 - 0x0C12, are codes
// of WM_CONTROL, not messages: they take no number of this range.)

namespace private_msg {

constexpr std::array<ULONG, 6> kAll = {WM_MOUSEWHEEL,   WM_TERMSIZE, kMsgPassFocus,
                                       kMsgListRefresh, kMsgPaste,   kMsgPopup};

constexpr bool AllInRangeAndDistinct() {
  for (size_t i = 0; i < kAll.size(); ++i) {
    if (kAll[i] < kFirstPrivateMsg || kAll[i] > kLastPrivateMsg) return false;
    for (size_t j = i + 1; j < kAll.size(); ++j) {
      if (kAll[i] == kAll[j]) return false;
    }
  }
  return true;
}
static_assert(AllInRangeAndDistinct(), "a private message number is outside the range or taken");
static_assert(kLastPrivateMsg < WM_USER, "the private range must stay below the program's");

}  // namespace private_msg
}  // namespace plat
