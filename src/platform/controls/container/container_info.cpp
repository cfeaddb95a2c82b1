// The container's settings (CNRINFO) and its detail-view columns (FIELDINFO).
//
// CM_SETCNRINFO changes only the fields its selectors name; the title is kept as the caller's
// pointer and its text read again whenever the container is drawn. CM_QUERYCNRINFO reports in
// cRecords every record the container holds, at all levels, and in cFields its columns.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/container/container.h"
#include "controls/container/container_results.h"
#include "core/last_error.h"
#include "display/surface.h"
#include "internal/cells.h"

namespace plat::cnr {

namespace {

// A column is held here when its header carries this container's store id. The IsOurField test
// comes first, so that the header is read only for a pointer it accepts.
bool Holds(const CnrData& d, const FIELDINFO* f) {
  return IsOurField(f) && FieldHeaderOf(f)->cnr == d.store.id();
}

// The selectors SetCnrInfo accepts. A new one needs its bit here as well as its own copying line
// below, or the call is refused.
constexpr ULONG kSelectors = CMA_CNRTITLE | CMA_PSORTRECORD | CMA_FLWINDOWATTR | CMA_LINESPACING |
                             CMA_XVERTSPLITBAR | CMA_PTLORIGIN | CMA_DELTA | CMA_CXTREEINDENT |
                             CMA_PFIELDINFOLAST | CMA_PFIELDINFOOBJECT | CMA_CXTREELINE |
                             CMA_SLBITMAPORICON;

MRESULT SetCnrInfo(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_SETCNRINFO")) return MRFROMLONG(FALSE);
  auto* ci = static_cast<const CNRINFO*>(PVOIDFROMMP(mp1));
  const ULONG sel = LONGFROMMP(mp2);
  if (!ci) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  // One unknown bit refuses the whole call, even when the other selectors are valid.
  if (sel & ~kSelectors) return Fail(PMERR_INVALID_FLAG, MRFROMLONG(FALSE));
  // Checked before anything changes, so a refused call changes nothing.
  if ((sel & CMA_PFIELDINFOLAST) && ci->pFieldInfoLast && !Holds(d, ci->pFieldInfoLast)) {
    return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  }
  if ((sel & CMA_PFIELDINFOOBJECT) && ci->pFieldInfoObject && !Holds(d, ci->pFieldInfoObject)) {
    return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  }
  CNRINFO& i = d.info;
  if (sel & CMA_CNRTITLE) i.pszCnrTitle = ci->pszCnrTitle;
  if (sel & CMA_PSORTRECORD) i.pSortRecord = ci->pSortRecord;
  if (sel & CMA_FLWINDOWATTR) {
    // The scroll position goes back to the start only when the view or its flow changes. Other
    // attribute changes keep it, and ClampScroll below brings it into range.
    if (ViewOf(i.flWindowAttr) != ViewOf(ci->flWindowAttr) ||
        Flowed(i.flWindowAttr) != Flowed(ci->flWindowAttr)) {
      d.top = d.left = 0;
    }
    i.flWindowAttr = ci->flWindowAttr;
    ++d.layoutVersion;
    if (ViewOf(i.flWindowAttr) != View::Icon) {  // the icon index is kept for the icon view only
      d.icons.valid = false;
      // Swapping with an empty vector gives the memory back, which clear() would not do.
      std::vector<std::vector<uint32_t>>().swap(d.icons.rows);
    }
  }
  if (sel & CMA_LINESPACING) i.cyLineSpacing = ci->cyLineSpacing;
  if (sel & CMA_XVERTSPLITBAR) i.xVertSplitbar = ci->xVertSplitbar;
  if (sel & CMA_PTLORIGIN) i.ptlOrigin = ci->ptlOrigin;
  if (sel & CMA_DELTA) i.cDelta = ci->cDelta;
  if (sel & CMA_CXTREEINDENT) i.cxTreeIndent = ci->cxTreeIndent;
  if (sel & CMA_PFIELDINFOLAST) i.pFieldInfoLast = ci->pFieldInfoLast;
  if (sel & CMA_PFIELDINFOOBJECT) i.pFieldInfoObject = ci->pFieldInfoObject;
  if (sel & CMA_CXTREELINE) i.cxTreeLine = ci->cxTreeLine;
  if (sel & CMA_SLBITMAPORICON) i.slBitmapOrIcon = ci->slBitmapOrIcon;
  ClampScroll(d);
  Redraw(d);
  return MRFROMLONG(TRUE);
}

// Reports from a local copy, so that the size and the two counts worked out here never enter
// d.info. The result is the number of bytes written.
MRESULT QueryCnrInfo(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_QUERYCNRINFO")) return nullptr;
  auto* out = static_cast<PCNRINFO>(PVOIDFROMMP(mp1));
  const USHORT size = SHORT1FROMMP(mp2);
  if (!out || size == 0) return Fail(PMERR_INVALID_PARAMETER);
  CNRINFO now = d.info;
  now.cb = sizeof(CNRINFO);
  now.cRecords = static_cast<ULONG>(d.store.size());
  now.cFields = static_cast<ULONG>(d.fields.size());
  // The caller's size limits the copy: with a size of 20 only the first 20 bytes are written and
  // 20 is returned, while a larger size gets sizeof(CNRINFO) bytes.
  const size_t n = std::min<size_t>(size, sizeof(CNRINFO));
  std::memcpy(out, &now, n);
  return MRFROMLONG(static_cast<ULONG>(n));
}

// ---------------------------------------------------------------- columns
MRESULT AllocFieldInfo(MPARAM mp1) {
  if (FailpointHit("CM_ALLOCDETAILFIELDINFO")) return nullptr;
  const ULONG count = SHORT1FROMMP(mp1);
  if (count == 0) return Fail(PMERR_INVALID_PARAMETER);
  PFIELDINFO first = AllocFields(count);
  if (!first) return Fail(PMERR_NO_MEMORY);
  return MRFROMP(first);
}

// Takes over a chain of columns in two steps: all of them are checked first, then they are marked
// and inserted together. A refusal halfway along the chain therefore leaves the container and the
// columns' headers as they were.
MRESULT InsertFieldInfo(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_INSERTDETAILFIELDINFO")) return nullptr;
  auto* first = static_cast<PFIELDINFO>(PVOIDFROMMP(mp1));
  auto* fii = static_cast<PFIELDINFOINSERT>(PVOIDFROMMP(mp2));
  if (!first || !fii || fii->cb < sizeof(FIELDINFOINSERT) || fii->cFieldInfoInsert == 0) {
    return Fail(PMERR_INVALID_PARAMETER);
  }
  size_t at;
  if (IsSentinel(fii->pFieldInfoOrder, CMA_FIRST)) {
    at = 0;
  } else if (IsSentinel(fii->pFieldInfoOrder, CMA_END)) {
    at = d.fields.size();
  } else {
    auto it = std::find(d.fields.begin(), d.fields.end(), fii->pFieldInfoOrder);
    if (it == d.fields.end()) return Fail(PMERR_INVALID_PARAMETER);
    // The new columns go behind the named one: with A, B, C and the order B, the index is 1 + 1 =
    // 2, between B and C.
    at = static_cast<size_t>(it - d.fields.begin()) + 1;
  }
  std::vector<PFIELDINFO> chain;
  PFIELDINFO f = first;
  // The count ends the walk, not the chain's own end, so columns linked behind the last counted
  // one are not inserted.
  for (ULONG i = 0; i < fii->cFieldInfoInsert; ++i) {
    if (!IsOurField(f)) return Fail(PMERR_INVALID_PARAMETER);
    // A header that is not 0 means some container, perhaps this one, holds the column already. The
    // owner is set only after this loop, so a chain that runs back into itself has to be found by
    // the search: A, B, A with a count of 3 is refused at the third step.
    if (FieldHeaderOf(f)->cnr != 0 || std::find(chain.begin(), chain.end(), f) != chain.end()) {
      return Fail(PMERR_RECORD_IN_USE);
    }
    chain.push_back(f);
    f = f->pNextFieldInfo;
  }
  for (PFIELDINFO c : chain) FieldHeaderOf(c)->cnr = d.store.id();
  d.fields.insert(d.fields.begin() + static_cast<ptrdiff_t>(at), chain.begin(), chain.end());
  // The columns are in place either way; without the flag the caller has to ask for the redraw.
  if (fii->fInvalidateFieldInfo) Redraw(d);
  return MRFROMLONG(static_cast<ULONG>(d.fields.size()));
}

// Clears the settings' pointers to a column that leaves, so that CM_QUERYCNRINFO does not hand
// them out afterwards. An owner of 0 lets the column be inserted again or freed.
void Forget(CnrData& d, PFIELDINFO f) {
  if (d.info.pFieldInfoLast == f) d.info.pFieldInfoLast = nullptr;
  if (d.info.pFieldInfoObject == f) d.info.pFieldInfoObject = nullptr;
  if (d.edit.field == f) d.edit.field = nullptr;
  FieldHeaderOf(f)->cnr = 0;
}

// Returns how many columns are left. Since 0 is a proper answer, failure is reported as kMinusOne.
MRESULT RemoveFieldInfo(CnrData& d, MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_REMOVEDETAILFIELDINFO")) return kMinusOne;
  auto* list = static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1));
  const USHORT count = SHORT1FROMMP(mp2);
  const USHORT flags = SHORT2FROMMP(mp2);
  if (flags & ~(CMA_FREE | CMA_INVALIDATE)) return Fail(PMERR_INVALID_FLAG, kMinusOne);
  std::vector<PFIELDINFO> gone;
  if (count == 0) {
    // A count of 0 means all columns, and the list is not looked at. This has to be a copy,
    // because the loop below erases from d.fields.
    gone = d.fields;
  } else {
    if (!list) return Fail(PMERR_INVALID_PARAMETER, kMinusOne);
    for (USHORT i = 0; i < count; ++i) {
      if (!Holds(d, list[i])) return Fail(PMERR_INVALID_PARAMETER, kMinusOne);
      // A column listed twice is taken once; a second round would not find it in d.fields any
      // more, and erase needs a valid position.
      if (std::find(gone.begin(), gone.end(), list[i]) == gone.end()) gone.push_back(list[i]);
    }
  }
  for (PFIELDINFO f : gone) {
    d.fields.erase(std::find(d.fields.begin(), d.fields.end(), f));
    Forget(d, f);
    // Forget writes to the column's header, so freeing comes after it. Without CMA_FREE the column
    // stays allocated and belongs to the caller.
    if (flags & CMA_FREE) FreeField(f);
  }
  if (flags & CMA_INVALIDATE) Redraw(d);
  return MRFROMLONG(static_cast<ULONG>(d.fields.size()));
}

MRESULT FreeFieldInfo(MPARAM mp1, MPARAM mp2) {
  if (FailpointHit("CM_FREEDETAILFIELDINFO")) return MRFROMLONG(FALSE);
  auto* list = static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1));
  const USHORT count = SHORT1FROMMP(mp2);
  if (!list || count == 0) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
  for (USHORT i = 0; i < count; ++i) {
    if (!IsOurField(list[i])) return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    // A column still held by a container must be removed from it first. The checks have a loop of
    // their own, so a refusal frees nothing.
    if (FieldHeaderOf(list[i])->cnr != 0) return Fail(PMERR_RECORD_IN_USE, MRFROMLONG(FALSE));
  }
  for (USHORT i = 0; i < count; ++i) FreeField(list[i]);
  return MRFROMLONG(TRUE);
}

// A null result means there is no column in that place; kMinusOne means the request was wrong. The
// column in mp1 matters only for CMA_NEXT and CMA_PREV.
MRESULT QueryFieldInfo(CnrData& d, MPARAM mp1, MPARAM mp2) {
  const USHORT cmd = SHORT1FROMMP(mp2);
  auto* f = static_cast<PFIELDINFO>(PVOIDFROMMP(mp1));
  auto& v = d.fields;
  if (cmd == CMA_FIRST) return MRFROMP(v.empty() ? nullptr : v.front());
  if (cmd == CMA_LAST) return MRFROMP(v.empty() ? nullptr : v.back());
  if (cmd != CMA_NEXT && cmd != CMA_PREV) return Fail(PMERR_INVALID_FLAG, kMinusOne);
  // The given pointer is only compared with the held ones, never read through.
  auto it = std::find(v.begin(), v.end(), f);
  if (!f || it == v.end()) return Fail(PMERR_INVALID_PARAMETER, kMinusOne);
  // With A, B, C, the next after B is C and the next after C is null.
  if (cmd == CMA_NEXT) return MRFROMP(it + 1 == v.end() ? nullptr : *(it + 1));
  return MRFROMP(it == v.begin() ? nullptr : *(it - 1));
}

}  // namespace

// The caller needs *handled to tell a message that is not dealt with here from one whose result is
// null.
MRESULT InfoMessage(CnrData& d, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  *handled = true;
  switch (msg) {
    case CM_SETCNRINFO:
      return SetCnrInfo(d, mp1, mp2);
    case CM_QUERYCNRINFO:
      return QueryCnrInfo(d, mp1, mp2);
    case CM_ALLOCDETAILFIELDINFO:
      return AllocFieldInfo(mp1);
    case CM_INSERTDETAILFIELDINFO:
      return InsertFieldInfo(d, mp1, mp2);
    case CM_REMOVEDETAILFIELDINFO:
      return RemoveFieldInfo(d, mp1, mp2);
    case CM_FREEDETAILFIELDINFO:
      return FreeFieldInfo(mp1, mp2);
    case CM_QUERYDETAILFIELDINFO:
      return QueryFieldInfo(d, mp1, mp2);
    case CM_INVALIDATEDETAILFIELDINFO:
      // The parameters are not read: the whole container is redrawn, whichever columns were meant.
      Redraw(d);
      return MRFROMLONG(TRUE);
    default:
      *handled = false;
      return nullptr;
  }
}

// Formats the value found offStruct bytes into the record. The first type flag that matches, in
// the order tested here, decides how those bytes are read.
std::string FieldText(const FIELDINFO& f, PRECORDCORE rec) {
  const char* at = reinterpret_cast<const char*>(rec) + f.offStruct;
  char buf[32];
  if (f.flData & CFA_STRING) {
    PSZ s;
    // Copied out bytewise, as are the other types, so the offset need not be aligned for the type.
    std::memcpy(&s, at, sizeof s);
    return s ? std::string(s) : std::string();
  }
  if (f.flData & CFA_ULONG) {
    ULONG v;
    std::memcpy(&v, at, sizeof v);
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v));
    return buf;
  }
  if (f.flData & CFA_DATE) {
    CDATE v;
    std::memcpy(&v, at, sizeof v);
    // Year 1995, month 3, day 7 gives "1995-03-07".
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned{v.year}, unsigned{v.month},
                  unsigned{v.day});
    return buf;
  }
  if (f.flData & CFA_TIME) {
    CTIME v;
    std::memcpy(&v, at, sizeof v);
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned{v.hours}, unsigned{v.minutes},
                  unsigned{v.seconds});
    return buf;
  }
  // A column with none of these types, such as one that has only CFA_BITMAPORICON, has no text.
  return std::string();
}

int FieldCols(const FIELDINFO& f) {
  // A set width is turned into whole cells and the rest dropped; one below kCellW would give 0 and
  // is raised to 1.
  if (f.cxWidth) return std::max<int>(1, static_cast<int>(f.cxWidth) / kCellW);
  // The width goes by type, without measuring any record: 10 cells hold the digits of a 32-bit
  // number or a date, 8 hold a time.
  int data = 16;
  if (f.flData & CFA_BITMAPORICON) data = 2;
  if (f.flData & CFA_ULONG) data = 10;
  if (f.flData & CFA_DATE) data = 10;
  if (f.flData & CFA_TIME) data = 8;
  int title = 0;
  // With CFA_BITMAPORICON in flTitle, pTitleData is not text and must not be measured as a string.
  if (f.pTitleData && !(f.flTitle & CFA_BITMAPORICON)) {
    title = TextCells(static_cast<const char*>(f.pTitleData));
  }
  // A time column titled "Last write" gets max(8, 10) = 10 cells, so the title fits.
  return std::max(data, title);
}

}  // namespace plat::cnr
