// The edit field (WC_MLE): one logical line, as the container uses it for direct editing.
//
// Its text lives where every window's text lives, in the window core: the field mirrors it in
// its MleLine, and writes every change back with WinSetWindowText, so WinQueryWindowText on the
// field answers what was typed. A text set from outside is noticed at the next message and
// replaces the field's line (cursor at the end, undo forgotten).
//
// Keys: Left/Right by character, Home/End, Backspace/Delete, typed and pasted characters, Ctrl+Z or
// Alt+Backspace
// (undo, when MLS_DISABLEUNDO is clear); Enter and Esc are told to the owner (MLN_KEYENTER,
// MLN_KEYESCAPE), as is the loss of the focus (MLN_KILLFOCUS) but not a focus only lent to a
// window the user did not choose (a message box), which comes back. The field never ends itself:
// the owner destroys it, possibly while the field is still telling it, so the field touches nothing
// of its own after a notification.
//
// It draws the text's real characters (DrawEditText): where the rest of the desktop draws the
// program's "\" as "/", the field shows the "\" that was typed, and the stand-in for a host
// name's backslash as "\"; the bytes themselves are never translated either way.
#include <memory>
#include <string>

#include "controls/controls.h"
#include "controls/mle/mle_line.h"
#include "core/control_class.h"
#include "core/focus_loan.h"
#include "core/geometry.h"
#include "core/hints.h"
#include "core/input.h"
#include "core/last_error.h"
#include "core/paint_scope.h"
#include "core/private_messages.h"
#include "desk_values.h"
#include "display/surface.h"
#include "display/utf8.h"

namespace plat {

namespace {

struct MleData : ControlData {
  MleLine line;
  std::string mirrored;     // the window text as last seen or written; owned by the window's thread
  bool destroying = false;  // WM_DESTROY arrived: the owner is ending the edit already
};

MleData* Data(HWND hwnd) {
  MleData* d = GetControl<MleData>(hwnd);
  if (!d) {
    SetControlData(hwnd, std::make_unique<MleData>());
    d = GetControl<MleData>(hwnd);
  }
  return d;
}

// Takes over a text set from outside since the field last looked.
MleData* Synced(HWND hwnd) {
  MleData* d = Data(hwnd);
  if (!d) return nullptr;
  std::string now = WindowText(hwnd);
  if (now != d->mirrored) {
    d->line.SetText(now);
    d->mirrored = std::move(now);
  }
  return d;
}

bool UndoOn(HWND hwnd) { return (WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_DISABLEUNDO) == 0; }
bool ReadOnly(HWND hwnd) { return (WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_READONLY) != 0; }

// The line changed: the window text follows, and the field is drawn again.
void Changed(HWND hwnd, MleData* d) {
  d->mirrored = d->line.text();
  WinSetWindowText(hwnd, d->mirrored.c_str());
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Notify(HWND hwnd, USHORT code) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) owner = WinQueryWindow(hwnd, QW_PARENT);
  if (!owner) return;
  const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
}

// Keys that edit or move; true when the key was the field's.
bool EditKey(HWND hwnd, MleData* d, USHORT fs, USHORT vk, char32_t ch) {
  const bool undo = UndoOn(hwnd);
  const bool writable = !ReadOnly(hwnd);
  const std::string before = d->line.text();
  const size_t cursorBefore = d->line.cursor();
  bool mine = true;
  // Ctrl+Z, and Alt+Backspace for terminals where Ctrl+Z suspends the program.
  const bool undoKey = ((fs & KC_CTRL) && (ch == U'z' || ch == U'Z' || ch == 0x1A)) ||
                       ((fs & KC_ALT) && (fs & KC_VIRTUALKEY) && vk == VK_BACKSPACE);
  if (undoKey) {
    if (writable) d->line.Undo(undo);
  } else if (fs & KC_PASTED) {
    if (writable && (fs & KC_CHAR)) d->line.Paste(ch, undo);
  } else if ((fs & KC_VIRTUALKEY) && vk != VK_SPACE) {
    switch (vk) {
      case VK_LEFT:
        d->line.Left();
        break;
      case VK_RIGHT:
        d->line.Right();
        break;
      case VK_HOME:
        d->line.Home();
        break;
      case VK_END:
        d->line.End();
        break;
      case VK_BACKSPACE:
        if (writable) d->line.Backspace(undo);
        break;
      case VK_DELETE:
        if (writable) d->line.Delete(undo);
        break;
      default:
        mine = false;
        break;
    }
  } else if ((fs & (KC_CHAR | KC_VIRTUALKEY)) && !(fs & (KC_CTRL | KC_ALT))) {
    if (!(fs & KC_CHAR)) ch = U' ';  // a bare VK_SPACE
    if (writable) d->line.Type(ch, undo);
  } else {
    mine = false;
  }
  if (d->line.text() != before) {
    Changed(hwnd, d);
  } else if (d->line.cursor() != cursorBefore) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
  }
  return mine;
}

// Pasted text, as one edit (one undo step). Line ends are dropped: the field holds one line.
void OnPaste(HWND hwnd) {
  const std::string text = TakePastedText(hwnd);
  MleData* d = Synced(hwnd);
  if (!d || text.empty() || ReadOnly(hwnd)) return;
  const bool undo = UndoOn(hwnd);
  const std::string before = d->line.text();
  for (size_t pos = 0; pos < text.size();) {
    const utf8::Unit u = utf8::Decode(text, pos);
    d->line.Paste(u.cp, undo);
    pos += u.len;
  }
  if (d->line.text() != before) Changed(hwnd, d);
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = CHARMSG_FS(mp1);
  const USHORT vk = CHARMSG_VKEY(mp1);
  const auto ch = static_cast<char32_t>(CHARMSG_CHR(mp2));
  if (fs & KC_KEYUP) return MRFROMLONG(FALSE);
  if ((fs & KC_VIRTUALKEY) && !(fs & KC_PASTED)) {  // a pasted line end is text, dropped
    // The field is gone once its owner has heard of these: nothing may follow the send.
    if (vk == VK_ENTER || vk == VK_NEWLINE) {
      Notify(hwnd, MLN_KEYENTER);
      return MRFROMLONG(TRUE);
    }
    if (vk == VK_ESC) {
      Notify(hwnd, MLN_KEYESCAPE);
      return MRFROMLONG(TRUE);
    }
  }
  MleData* d = Synced(hwnd);
  if (!d) return MRFROMLONG(FALSE);
  if (EditKey(hwnd, d, fs, vk, ch)) return MRFROMLONG(TRUE);
  // Shortcuts (Ctrl, Alt, function keys) the field has no use for go up to the windows around
  // it; plain keys such as Up, Down or Tab stay here, so they cannot disturb the edit.
  const bool shortcut =
      (fs & (KC_CTRL | KC_ALT)) || ((fs & KC_VIRTUALKEY) && vk >= VK_F1 && vk <= VK_F12);
  return shortcut ? WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2) : MRFROMLONG(FALSE);
}

void OnPaint(HWND hwnd) {
  MleData* d = Synced(hwnd);
  PaintScope ps(hwnd);
  if (!ps.ok() || !d) return;
  Surface& s = ps.surface();
  s.Fill(Cell{U' ', Role::Edit, kAttrNone});
  const int width = s.cols();
  if (width <= 0 || s.rows() <= 0) return;
  const size_t first = d->line.ScrollFor(width);
  DrawEditText(s, 0, 0, std::string_view(d->line.text()).substr(first), Role::Edit, width);
  const int col = d->line.CursorColumn();
  s.cursorCol = col < width ? col : width - 1;
  s.cursorRow = 0;
}

MRESULT OnButtonDown(HWND hwnd, MPARAM mp1) {
  WinSetFocus(HWND_DESKTOP, hwnd);
  MleData* d = Synced(hwnd);
  if (!d) return MRFROMLONG(TRUE);
  int col = 0;
  int row = 0;
  MouseCell(hwnd, mp1, &col, &row);
  d->line.PlaceAtColumn(col);
  WinInvalidateRect(hwnd, nullptr, FALSE);
  return MRFROMLONG(TRUE);
}

MRESULT OnSetTextLimit(HWND hwnd, MPARAM mp1) {
  if (FailpointHit("MLM_SETTEXTLIMIT")) return MRFROMLONG(TRUE);
  const auto limit = static_cast<LONG>(LONGFROMMP(mp1));
  MleData* d = Synced(hwnd);
  if (!d || limit < 0) {
    SetLastError(PMERR_INVALID_PARAMETER);
    return MRFROMLONG(TRUE);
  }
  d->line.SetLimit(static_cast<size_t>(limit));
  return MRFROMLONG(0);
}

MRESULT EXPENTRY MleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      SetControlData(hwnd, std::make_unique<MleData>());
      Synced(hwnd);
      return MRFROMLONG(FALSE);
    case kMsgPaste:
      OnPaste(hwnd);
      return MRFROMLONG(0);
    case WM_CHAR:
      return OnChar(hwnd, mp1, mp2);
    case WM_PAINT:
      OnPaint(hwnd);
      return MRFROMLONG(0);
    case WM_BUTTON1DOWN:
      return OnButtonDown(hwnd, mp1);
    case WM_DESTROY:
      Data(hwnd)->destroying = true;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
      if (!SHORT1FROMMP(mp2)) {
        WinInvalidateRect(hwnd, nullptr, FALSE);
        // A focus only lent (a message box, another thread's window) comes back: the edit goes
        // on. So does one that is back already when this notice comes (it was posted).
        if (FocusLent(mp2) || WinQueryFocus(HWND_DESKTOP) == hwnd) return MRFROMLONG(0);
        // Last: the owner may destroy the field here. A field being destroyed says nothing.
        if (!Data(hwnd)->destroying) Notify(hwnd, MLN_KILLFOCUS);
        return MRFROMLONG(0);
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(0);
    case WM_SETWINDOWPARAMS:  // the window text changed: from outside, or our own write-back
      Synced(hwnd);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(TRUE);
    case MLM_SETTEXTLIMIT:
      return OnSetTextLimit(hwnd, mp1);
    case MLM_QUERYTEXTLIMIT: {
      MleData* d = Synced(hwnd);
      return MRFROMLONG(d ? static_cast<ULONG>(d->line.limit()) : 0);
    }
    case MLM_QUERYUNDO: {
      MleData* d = Synced(hwnd);
      return MRFROMLONG(d && d->line.CanUndo(UndoOn(hwnd)) ? TRUE : FALSE);
    }
    case MLM_UNDO: {
      MleData* d = Synced(hwnd);
      if (!d || ReadOnly(hwnd) || !d->line.Undo(UndoOn(hwnd))) return MRFROMLONG(FALSE);
      Changed(hwnd, d);
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// The field ends only as its owner decides: Enter and Esc are what the owner hears.
constexpr hints::Hint kMleHints[] = {
    {"Enter", "Done", VK_NEWLINE},
    {"Esc", "Cancel", VK_ESC},
    {"Ctrl+Z", "Undo", 0, U'z', KC_CTRL},
};

void RegisterMleClass() {
  RegisterSystemClass(WC_MLE, MleWndProc, CS_SIZEREDRAW, 0);
  hints::SetClassHints(WC_MLE, kMleHints);
}

}  // namespace plat
