// Direct editing of a record's text through an edit field child (WC_MLE, id CID_MLE).
//
// Sequence: the field is created over the text with the record's real text bytes and
// MLS_DISABLEUNDO, CN_BEGINEDIT is sent, the field gets the focus. Enter (MLN_KEYENTER) or the
// loss of the focus (MLN_KILLFOCUS) ends the edit: CN_REALLOCPSZ is sent (default processing
// refuses it, and then the record's text is left alone), then CN_ENDEDIT while the field still
// holds the typed text; then the field is destroyed and the record redrawn. Esc
// (MLN_KEYESCAPE) cancels: the field goes, nothing is sent.
//
// In the details view the field lies over the edited cell and pFieldInfo names that column;
// only text columns (CFA_STRING) can be edited: an edit of another column does not start.
//
// The owner's handlers may re-enter the container (CM_INVALIDATERECORD), open a message box
// (a modal loop that moves the focus), remove the record or destroy the container. So the edit
// holds a reference on its record, the closing code takes that reference over before it sends
// anything, and after every send it looks the container up again.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/container/container.h"
#include "core/control_class.h"
#include "core/geometry.h"
#include "desk_values.h"
#include "internal/cells.h"

namespace plat::cnr {

namespace {

// The PSZ the edit is of: the column's text field in the details view, else the record's text.
PSZ* TextSlot(PRECORDCORE rec, PFIELDINFO field) {
  if (field) return reinterpret_cast<PSZ*>(reinterpret_cast<char*>(rec) + field->offStruct);
  return &rec->pszIcon;
}

CNREDITDATA EditData(HWND hwnd, PRECORDCORE rec, PFIELDINFO field, ULONG cbText) {
  CNREDITDATA ced{};
  ced.cb = sizeof(CNREDITDATA);
  ced.hwndCnr = hwnd;
  ced.pRecord = rec;
  ced.pFieldInfo = field;
  ced.ppszText = TextSlot(rec, field);
  ced.cbText = cbText;
  ced.id = WinQueryWindowUShort(hwnd, QWS_ID);
  return ced;
}

// Takes the field away; the focus comes back to the container if the field had it.
void DropField(HWND hwnd, HWND mle) {
  if (WinQueryFocus(HWND_DESKTOP) == mle) WinSetFocus(HWND_DESKTOP, hwnd);
  WinDestroyWindow(mle);
}

// Which column an edit in the details view is of: the one asked for, else the first text one.
PFIELDINFO EditColumn(const CnrData& d, PFIELDINFO asked) {
  if (CurrentView(d) != View::Detail) return nullptr;
  if (asked) return asked;
  for (PFIELDINFO f : d.fields) {
    if (f->flData & CFA_STRING) return f;
  }
  return nullptr;
}

}  // namespace

BOOL OpenEdit(HWND hwnd, uint32_t node, PFIELDINFO asked) {
  CnrData* d = Data(hwnd);
  if (!d || d->edit.mle || (d->style & CCS_READONLY)) return FALSE;
  const bool details = CurrentView(*d) == View::Detail;
  PFIELDINFO field = EditColumn(*d, asked);
  if (details && (!field || !(field->flData & CFA_STRING) || (field->flData & CFA_FIREADONLY))) {
    return FALSE;
  }
  PRECORDCORE rec = d->store.RecordAt(node);
  const PSZ text = *TextSlot(rec, field);
  ScrollTo(*d, node);
  CellRect r;
  if (!TextRect(*d, node, field, &r)) return FALSE;
  LONG x = 0, y = 0;
  CellToPixel(hwnd, r.col, r.row, &x, &y);
  const HWND mle =
      WinCreateWindow(hwnd, WC_MLE, text ? text : "", WS_VISIBLE | MLS_DISABLEUNDO, x, y,
                      r.cols * kCellW, kCellH, hwnd, HWND_TOP, CID_MLE, nullptr, nullptr);
  if (!mle) return FALSE;
  RecordHeader* h = HeaderOf(rec);
  Retain(h);
  d->edit = EditState{mle, h, field, false};
  Redraw(*d);
  CNREDITDATA ced =
      EditData(hwnd, rec, field, text ? static_cast<ULONG>(std::strlen(text)) + 1 : 0);
  Notify(hwnd, CN_BEGINEDIT, &ced);
  d = Data(hwnd);
  if (d && d->edit.mle == mle && !d->edit.ending) WinSetFocus(HWND_DESKTOP, mle);
  return TRUE;
}

BOOL CloseEdit(HWND hwnd, bool keep) {
  CnrData* d = Data(hwnd);
  if (!d || !d->edit.mle) return FALSE;
  if (d->edit.ending) return TRUE;  // already being ended further up the stack
  const EditState e = d->edit;
  d->edit.rec = nullptr;  // the reference is this call's now
  d->edit.ending = true;
  PRECORDCORE rec = RecordOf(e.rec);
  if (keep) {
    const std::string typed = WindowText(e.mle);
    CNREDITDATA ced = EditData(hwnd, rec, e.field, static_cast<ULONG>(typed.size()) + 1);
    if (Notify(hwnd, CN_REALLOCPSZ, &ced) && ced.ppszText && *ced.ppszText) {
      // The owner made room: the typed text goes into its buffer.
      std::memcpy(*ced.ppszText, typed.c_str(), std::min<size_t>(ced.cbText, typed.size() + 1));
      (*ced.ppszText)[ced.cbText ? ced.cbText - 1 : 0] = '\0';
    }
    if (Data(hwnd)) {
      CNREDITDATA end = EditData(hwnd, rec, e.field, static_cast<ULONG>(typed.size()) + 1);
      Notify(hwnd, CN_ENDEDIT, &end);
    }
  }
  d = Data(hwnd);
  if (d && d->edit.mle == e.mle) {
    DropField(hwnd, e.mle);  // still marked as ending: its MLN_KILLFOCUS is ignored
    d = Data(hwnd);
    if (d) {
      d->edit = EditState{};
      Redraw(*d);
    }
  }
  Release(e.rec, false);
  return TRUE;
}

void OnEditNotify(HWND hwnd, USHORT code) {
  CnrData* d = Data(hwnd);
  if (!d || !d->edit.mle || d->edit.ending) return;
  switch (code) {
    case MLN_KEYENTER:
    case MLN_KILLFOCUS:
      CloseEdit(hwnd, true);
      break;
    case MLN_KEYESCAPE:
      CloseEdit(hwnd, false);
      break;
    default:
      break;
  }
}

void ForgetEditOf(CnrData& d, RecordHeader* h) {
  if (!d.edit.mle || d.edit.rec != h || d.edit.ending) return;
  const EditState e = d.edit;
  d.edit.ending = true;
  d.edit.rec = nullptr;
  DropField(d.hwnd, e.mle);
  d.edit = EditState{};
  Release(h, false);
}

}  // namespace plat::cnr
