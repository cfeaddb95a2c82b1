// The container control (WC_CONTAINER): its window procedure and the record messages.
//
// Sentinels, as the program relies on them: CM_ALLOCRECORD, CM_INSERTRECORD and the BOOL
// messages answer 0 on failure; CM_QUERYRECORD and CM_QUERYRECORDEMPHASIS answer -1 for a
// record this container does not hold or a bad flag, and NULL at the end; CM_REMOVERECORD
// answers -1 on error, else the number of records left. Every failure leaves its reason for
// WinGetLastError.
#include "controls/container/container.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "controls/container/container_lease.h"
#include "controls/container/container_results.h"
#include "controls/controls.h"
#include "core/control_class.h"
#include "core/control_hooks.h"
#include "core/geometry.h"
#include "core/hints.h"
#include "core/last_error.h"

namespace plat::cnr {

namespace {

ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// ---------------------------------------------------------------- allocation
// Reads the window's style and the heap only, so any thread may run it (AnyThreadMessage): a
// population thread's allocation does not wait for the container's thread.
MRESULT AllocRecord(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_ALLOCRECORD")) return nullptr;
  const ULONG extra = LONGFROMMP(mp1);
  const ULONG count = LONGFROMMP(mp2);
  if (count == 0 || extra > 0x10000000UL) return Fail(PMERR_INVALID_PARAMETER);
  PRECORDCORE first = AllocRecords(extra, count, (Style(hwnd) & CCS_MINIRECORDCORE) != 0);
  if (!first) return Fail(PMERR_NO_MEMORY);
  return MRFROMP(first);
}

MRESULT FreeRecord(MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_FREERECORD")) return MRFROMLONG(FALSE);
  auto* recs = static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1));
  const ULONG count = LONGFROMMP(mp2);
  if (!recs || count == 0) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  for (ULONG i = 0; i < count; ++i) {
    if (!IsOurRecord(recs[i])) return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    if (Holders(HeaderOf(recs[i])) != 0) return Fail(PMERR_RECORD_IN_USE, MRFROMLONG(FALSE));
  }
  for (ULONG i = 0; i < count; ++i) FreeUnheld(HeaderOf(recs[i]));
  return MRFROMLONG(TRUE);
}

// ---------------------------------------------------------------- the cursor
// A container that holds records has a cursor from the first one on: it starts on the first
// record (after a sort of the level), so that the user's first key already moves from there
// (Down to the second record, End to the last) and Space selects. When the cursored record is
// removed, the first record takes the cursor. The cursor alone: nothing is selected by it.
void KeepCursor(CnrData& d) {
  if (d.cursor) return;
  const uint32_t first = d.store.FirstChild(Store::kRoot);
  if (!first) return;
  SetEmphasis(d, first, CRA_CURSORED, true);
  if (!d.anchor) d.anchor = first;
}

// ---------------------------------------------------------------- insertion
// Whether records inserted below `parent` change what the window shows: a top-level record
// always does; below it only the tree view draws anything, and only under a parent it shows (its
// expander appears with the first child, its children while it is expanded). A scan inserts one
// batch per directory, almost all of them below records no view shows: those cost no repaint.
bool ShowsChildrenOf(const CnrData& d, uint32_t parent) {
  if (parent == Store::kRoot) return true;
  return CurrentView(d) == View::Tree && Shown(d, parent);
}

MRESULT InsertRecord(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_INSERTRECORD")) return nullptr;
  auto* first = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
  auto* ri = static_cast<PRECORDINSERT>(PVOIDFROMMP(mp2));
  if (!first || !ri || ri->cb < sizeof(RECORDINSERT) || ri->cRecordsInsert == 0) {
    return Fail(PMERR_INVALID_PARAMETER);
  }
  uint32_t parent = Store::kRoot;
  if (ri->pRecordParent) {
    parent = d.store.FindRecord(ri->pRecordParent);
    if (!parent) return Fail(PMERR_INVALID_RECORD);
  }
  Where where = Where::End;
  uint32_t sibling = 0;
  if (IsSentinel(ri->pRecordOrder, CMA_FIRST)) {
    where = Where::First;
  } else if (IsSentinel(ri->pRecordOrder, CMA_END)) {
    where = Where::End;
  } else {
    sibling = d.store.FindRecord(ri->pRecordOrder);
    if (!sibling || d.store.Parent(sibling) != parent) return Fail(PMERR_INVALID_RECORD);
    where = Where::After;
  }
  const uint64_t before = d.store.version();
  // The sender's lease ends when it inserts its leased record here. A record this container
  // held before cannot be among the inserted ones (the store refuses it), so one look before and
  // one after stand for a look per record.
  const HMQ sender = CurrentSenderQueue();
  RecordHeader* const leased = LeaseOf(sender);
  const bool leasedHeld = leased && d.store.Find(leased);
  // The buffer kept from the last insertion, taken while in use (a sort's comparator may insert
  // again): no allocation per batch.
  std::vector<uint32_t> added = std::move(d.inserted);
  added.clear();
  ERRORID err = PMERR_OK;
  if (!d.store.Insert(first, ri->cRecordsInsert, parent, where, sibling, &err, &added)) {
    return Fail(err);
  }
  if (leased && !leasedHeld && d.store.Find(leased)) EndLease(sender, leased);
  if (parent == Store::kRoot) PlaceIcons(d, added, before);
  if (d.info.pSortRecord) {
    d.store.SortLevel(parent, reinterpret_cast<PFNCNRSORT>(d.info.pSortRecord), nullptr);
  }
  NoteInserted(d, parent, added, d.info.pSortRecord != nullptr, before);
  KeepCursor(d);
  if (ri->fInvalidateRecord && ShowsChildrenOf(d, parent)) Redraw(d);
  d.inserted = std::move(added);
  return MRFROMLONG(static_cast<ULONG>(d.store.size()));
}

// ---------------------------------------------------------------- removal
// Forgets this container's state of a subtree that is about to go.
void ForgetSubtree(CnrData& d, uint32_t n) {
  const uint32_t stop = [&] {  // the node after the subtree in a walk of the tree
    for (uint32_t m = n; m != Store::kRoot; m = d.store.Parent(m)) {
      if (d.store.Next(m)) return d.store.Next(m);
    }
    return 0u;
  }();
  for (uint32_t m = n; m && m != stop; m = d.store.PreorderNext(m)) {
    const ULONG st = d.store.at(m).state();
    if (st & CRA_SELECTED) --d.selected;
    if (st & CRA_SOURCE) --d.sourced;
    if (d.cursor == m) d.cursor = 0;
    if (d.anchor == m) d.anchor = 0;
    ForgetEditOf(d, d.store.at(m).rec());
  }
}

void ReleaseAll(std::vector<RecordHeader*>& out, bool free) {
  for (RecordHeader* h : out) Release(h, free);
  out.clear();
}

MRESULT RemoveRecord(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_REMOVERECORD")) return kMinusOne;
  auto* recs = static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1));
  const USHORT count = SHORT1FROMMP(mp2);
  const USHORT flags = SHORT2FROMMP(mp2);
  if (flags & ~(CMA_FREE | CMA_INVALIDATE)) return Fail(PMERR_INVALID_FLAG, kMinusOne);
  const bool free = (flags & CMA_FREE) != 0;
  std::vector<RecordHeader*> out;
  if (count == 0) {
    for (uint32_t n = d.store.FirstChild(Store::kRoot); n; n = d.store.Next(n)) {
      ForgetSubtree(d, n);
    }
    d.store.Clear(&out);
    ForgetIconPlaces(d);
    d.index.valid = false;
    d.selected = d.sourced = 0;
    std::vector<uint32_t>().swap(d.selectedNodes);
  } else {
    if (!recs) return Fail(PMERR_INVALID_PARAMETER, kMinusOne);
    for (USHORT i = 0; i < count; ++i) {
      if (!d.store.FindRecord(recs[i])) return Fail(PMERR_INVALID_RECORD, kMinusOne);
    }
    for (USHORT i = 0; i < count; ++i) {
      // A record listed twice, or below another listed one, may be gone already.
      const uint32_t n = d.store.FindRecord(recs[i]);
      if (!n) continue;
      ForgetSubtree(d, n);
      const uint64_t before = d.store.version();
      NoteRemoving(d, n);
      d.store.Remove(n, &out);
      NoteRemoved(d, before);
    }
  }
  d.walk.node = 0;
  ReleaseAll(out, free);
  KeepCursor(d);
  if (flags & CMA_INVALIDATE) Redraw(d);
  return MRFROMLONG(static_cast<ULONG>(d.store.size()));
}

// ---------------------------------------------------------------- queries
MRESULT QueryRecord(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_QUERYRECORD")) return kMinusOne;
  const USHORT cmd = SHORT1FROMMP(mp2);
  const USHORT order = SHORT2FROMMP(mp2);
  if (order & ~(CMA_ITEMORDER | CMA_ZORDER)) return Fail(PMERR_INVALID_FLAG, kMinusOne);
  const Store& s = d.store;
  uint32_t result = 0;
  if (cmd == CMA_FIRST) {
    result = s.FirstChild(Store::kRoot);
  } else if (cmd == CMA_LAST) {
    result = s.LastChild(Store::kRoot);
  } else {
    const uint32_t n = s.FindRecord(PVOIDFROMMP(mp1));
    if (!n) return Fail(PMERR_INVALID_RECORD, kMinusOne);
    switch (cmd) {
      case CMA_NEXT:
        result = s.Next(n);
        break;
      case CMA_PREV:
        result = s.Prev(n);
        break;
      case CMA_FIRSTCHILD:
        result = s.FirstChild(n);
        break;
      case CMA_LASTCHILD:
        result = s.LastChild(n);
        break;
      case CMA_PARENT:
        result = s.Parent(n);
        break;
      default:
        return Fail(PMERR_INVALID_FLAG, kMinusOne);
    }
  }
  LeaseToSender(result ? s.at(result).rec() : nullptr);
  return MRFROMP(s.RecordAt(result));
}

bool KnownCount(const CnrData& d, ULONG attr, size_t* count) {
  if (attr == CRA_SELECTED) {
    *count = d.selected;
  } else if (attr == CRA_SOURCE) {
    *count = d.sourced;
  } else if (attr == CRA_CURSORED) {
    *count = d.cursor ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

// The walk of the whole tree in item order, from after `after` (0: from the start), to the
// next record with every bit of `attr`. A walk that goes on from the record it returned last
// knows how many matches lie behind it, and ends at once after the last one.
MRESULT QueryEmphasis(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_QUERYRECORDEMPHASIS")) return kMinusOne;
  const ULONG attr = SHORT1FROMMP(mp2);
  if (attr == 0) return Fail(PMERR_INVALID_FLAG, kMinusOne);
  Store& s = d.store;
  uint32_t from;
  size_t ordinal;  // matches up to and including `from`; SIZE_MAX when not known
  const uint64_t version = s.version() ^ (d.emphasisVersion << 20);
  if (IsSentinel(PVOIDFROMMP(mp1), CMA_FIRST) || !PVOIDFROMMP(mp1)) {
    from = s.FirstChild(Store::kRoot);
    ordinal = 0;
  } else {
    const uint32_t n = s.FindRecord(PVOIDFROMMP(mp1));
    if (!n) return Fail(PMERR_INVALID_RECORD, kMinusOne);
    const bool continues = d.walk.node == n && d.walk.attr == attr && d.walk.version == version;
    ordinal = continues ? d.walk.ordinal : SIZE_MAX;
    from = s.PreorderNext(n);
  }
  size_t total = 0;
  const bool counted = KnownCount(d, attr, &total);
  uint32_t found = 0;
  if (!(counted && (total == 0 || (ordinal != SIZE_MAX && ordinal >= total)))) {
    for (uint32_t m = from; m; m = s.PreorderNext(m)) {
      if ((s.at(m).state() & attr) == attr) {
        found = m;
        break;
      }
    }
  }
  if (found) {
    d.walk.node = found;
    d.walk.attr = attr;
    d.walk.version = version;
    d.walk.ordinal = ordinal == SIZE_MAX ? SIZE_MAX : ordinal + 1;
  }
  LeaseToSender(found ? s.at(found).rec() : nullptr);
  return MRFROMP(s.RecordAt(found));
}

constexpr ULONG kEmphasisBits = CRA_SELECTED | CRA_CURSORED | CRA_SOURCE | CRA_INUSE | CRA_TARGET;

MRESULT SetRecordEmphasis(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_SETRECORDEMPHASIS")) return MRFROMLONG(FALSE);
  const bool on = SHORT1FROMMP(mp2) != 0;
  const ULONG attrs = SHORT2FROMMP(mp2);
  if (attrs & ~kEmphasisBits) return Fail(PMERR_INVALID_FLAG, MRFROMLONG(FALSE));
  if (!PVOIDFROMMP(mp1)) {
    // The container itself: only source emphasis means anything for it.
    if ((attrs & CRA_SOURCE) && d.sourceOnSelf != on) {
      d.sourceOnSelf = on;
      Redraw(d);
    }
    return MRFROMLONG(TRUE);
  }
  const uint32_t n = d.store.FindRecord(PVOIDFROMMP(mp1));
  if (!n) return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
  SetEmphasis(d, n, attrs, on);
  Redraw(d);
  return MRFROMLONG(TRUE);
}

MRESULT InvalidateRecord(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_INVALIDATERECORD")) return MRFROMLONG(FALSE);
  const USHORT count = SHORT1FROMMP(mp2);
  if (count != 0 && !PVOIDFROMMP(mp1)) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  // Texts are read from the records at every paint, so a changed text (CMA_TEXTCHANGED) needs
  // nothing beyond the redraw; a record this container does not hold changes nothing here.
  Redraw(d);
  return MRFROMLONG(TRUE);
}

MRESULT SortRecord(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_SORTRECORD")) return MRFROMLONG(FALSE);
  auto fn = reinterpret_cast<PFNCNRSORT>(PVOIDFROMMP(mp1));
  if (!fn) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  d.store.Sort(fn, PVOIDFROMMP(mp2));
  d.index.valid = false;
  Redraw(d);
  return MRFROMLONG(TRUE);
}

MRESULT ExpandOrCollapse(HWND hwnd, CnrData& d, MPARAM mp1, bool expand) {
  if (FailpointHit(expand ? "CM_EXPANDTREE" : "CM_COLLAPSETREE")) return MRFROMLONG(FALSE);
  if (!PVOIDFROMMP(mp1)) {
    if (expand) return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    // Collapse everything.
    for (uint32_t n = d.store.FirstChild(Store::kRoot); n; n = d.store.PreorderNext(n)) {
      d.store.at(n).ClearState(CRA_EXPANDED);
    }
    ++d.layoutVersion;
    Redraw(d);
    return MRFROMLONG(TRUE);
  }
  const uint32_t n = d.store.FindRecord(PVOIDFROMMP(mp1));
  if (!n) return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
  SetExpanded(hwnd, n, expand);
  return MRFROMLONG(TRUE);
}

MRESULT OpenEditMessage(HWND hwnd, CnrData& d, MPARAM mp1) {
  auto* ced = static_cast<PCNREDITDATA>(PVOIDFROMMP(mp1));
  if (!ced || !ced->pRecord) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  const uint32_t n = d.store.FindRecord(ced->pRecord);
  if (!n) return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
  return MRFROMLONG(OpenEdit(hwnd, n, ced->pFieldInfo));
}

MRESULT QueryViewport(CnrData& d, MPARAM mp1) {
  auto* rc = static_cast<PRECTL>(PVOIDFROMMP(mp1));
  if (!rc) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  const Body b = BodyOf(d);
  LONG x0, y0, x1, y1;
  CellToPixel(d.hwnd, b.col, b.row + b.rows - 1, &x0, &y0);
  CellToPixel(d.hwnd, b.col + b.cols, b.row - 1, &x1, &y1);
  *rc = RECTL{x0, y0, x1, y1};
  return MRFROMLONG(TRUE);
}

MRESULT RecordMessage(HWND hwnd, CnrData& d, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  *handled = true;
  switch (msg) {
    case CM_ALLOCRECORD:
      return AllocRecord(hwnd, mp1, mp2);
    case CM_FREERECORD:
      return FreeRecord(mp1, mp2);
    case CM_INSERTRECORD:
      return InsertRecord(d, mp1, mp2);
    case CM_REMOVERECORD:
      return RemoveRecord(d, mp1, mp2);
    case CM_QUERYRECORD:
      return QueryRecord(d, mp1, mp2);
    case CM_QUERYRECORDEMPHASIS:
      return QueryEmphasis(d, mp1, mp2);
    case CM_SETRECORDEMPHASIS:
      return SetRecordEmphasis(d, mp1, mp2);
    case CM_INVALIDATERECORD:
      return InvalidateRecord(d, mp1, mp2);
    case CM_SORTRECORD:
      return SortRecord(d, mp1, mp2);
    case CM_ARRANGE:
      if (FailpointHit("CM_ARRANGE")) return MRFROMLONG(FALSE);
      Arrange(d);
      Redraw(d);
      return MRFROMLONG(TRUE);
    case CM_EXPANDTREE:
      return ExpandOrCollapse(hwnd, d, mp1, true);
    case CM_COLLAPSETREE:
      return ExpandOrCollapse(hwnd, d, mp1, false);
    case CM_OPENEDIT:
      return OpenEditMessage(hwnd, d, mp1);
    case CM_CLOSEEDIT:
      return MRFROMLONG(CloseEdit(hwnd, true));
    case CM_QUERYVIEWPORTRECT:
      return QueryViewport(d, mp1);
    default:
      *handled = false;
      return nullptr;
  }
}

void OnDestroy(CnrData& d) {
  // The edit field is destroyed with us as our child; its record is let go here.
  if (d.edit.rec) Release(d.edit.rec, false);
  d.edit = EditState{};
  std::vector<RecordHeader*> out;
  d.store.Clear(&out);
  ReleaseAll(out, true);  // the control's records: freed once no other container holds them
  for (PFIELDINFO f : d.fields) FreeField(f);
  d.fields.clear();
  d.cursor = d.anchor = 0;
  d.selected = d.sourced = 0;
  std::vector<uint32_t>().swap(d.selectedNodes);
}

}  // namespace

CnrData::CnrData(HWND h, ULONG st) : hwnd(h), style(st), store(NewContainerId()) {
  info.cb = sizeof(CNRINFO);
  info.flWindowAttr = CV_ICON;
  info.xVertSplitbar = -1;
}

CnrData::~CnrData() { OnDestroy(*this); }

MRESULT EXPENTRY ContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    SetControlData(hwnd, std::make_unique<CnrData>(hwnd, WinQueryWindowULong(hwnd, QWL_STYLE)));
    return MRFROMLONG(FALSE);
  }
  ULONG style = 0;
  // The type compared whole (CnrData is final): a dynamic_cast's walk of the hierarchy costs a
  // few percent of serving a small insert, at every message.
  ControlData* data = GetControlData(hwnd, &style);
  auto* d = data && typeid(*data) == typeid(CnrData) ? static_cast<CnrData*>(data) : nullptr;
  if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  d->style = style;
  bool handled = false;
  MRESULT r = RecordMessage(hwnd, *d, msg, mp1, mp2, &handled);
  if (handled) return r;
  r = InfoMessage(*d, msg, mp1, mp2, &handled);
  if (handled) return r;
  switch (msg) {
    case WM_DESTROY:
      OnDestroy(*d);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd, *d);
      return nullptr;
    case WM_SIZE:
      ClampScroll(*d);
      Redraw(*d);
      return nullptr;
    case WM_SETFOCUS:
      d->focused = SHORT1FROMMP(mp2) != 0;
      if (!d->focused) EndFind(*d);
      Redraw(*d);
      return nullptr;
    case WM_CHAR:
      return OnChar(hwnd, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
      return OnButton(hwnd, msg, mp1, mp2);
    case WM_MOUSEWHEEL:
      return OnWheel(hwnd, mp1, mp2);
    case WM_MOUSEMOVE:
      return OnMouseMove(hwnd, mp1, mp2);
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == CID_MLE) {
        OnEditNotify(hwnd, SHORT2FROMMP(mp1));
        return nullptr;
      }
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The messages a send from another thread gets answered on its own thread.
MRESULT AnyThreadMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  *handled = msg == CM_ALLOCRECORD;
  return *handled ? AllocRecord(hwnd, mp1, mp2) : nullptr;
}

}  // namespace plat::cnr

namespace plat {

namespace {

// What a list offers first, then the keys of the window around it.
constexpr hints::Hint kContainerHints[] = {
    {"F1", "Help", VK_F1},
    {"F2", "Rename", VK_F2},
    {"Shift+F10", "Menu", VK_F10, 0, KC_SHIFT},
    {"Enter", "Open", VK_NEWLINE},
    {"F6", "Next", VK_F6},
    {"F9", "Windows", VK_F9},
    {"Ctrl+W", "Close", 0, U'w', KC_CTRL},
};

}  // namespace

void RegisterContainerClass() {
  RegisterSystemClass(WC_CONTAINER, cnr::ContainerProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 0,
                      cnr::AnyThreadMessage);
  hints::SetClassHints(WC_CONTAINER, kContainerHints);
  OnQueueEnd(ReleaseRecordLeases);
}

}  // namespace plat
