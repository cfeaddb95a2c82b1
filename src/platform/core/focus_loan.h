// The focus on loan: a window that takes the focus without the user choosing it borrows it, and
// the window it came from is told so. For the controls that borrow it (the message box) and
// those that must know they only lent it (the edit field, the frame).
#pragma once

#include "pmapi.h"

namespace plat {

// A window that takes the focus without the user choosing it borrows it: a message box (marked
// with SetFocusBorrower right after creation), or a window that a thread other than the focus
// window's own puts the focus on. The window that had the focus, the lender, is told WM_SETFOCUS
// FALSE with kFocusLent in mp2's high word (FocusLent), and the loan lasts while the focus moves
// among such windows. It ends when the focus comes back to the lender (a closing box gives it
// back; activating the lender's frame does too), or when the user or the lender's own thread
// puts the focus elsewhere: the lender is then told WM_SETFOCUS FALSE again, without the mark.
inline constexpr USHORT kFocusLent = 1;
inline bool FocusLent(MPARAM mp2) { return (SHORT2FROMMP(mp2) & kFocusLent) != 0; }
void SetFocusBorrower(HWND hwnd);
// The window whose focus is out on loan now, or 0.
HWND FocusLender();

}  // namespace plat
