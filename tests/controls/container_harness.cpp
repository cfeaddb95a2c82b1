/*
 * Gives the container tests a live container and a record of what it reports. SetUp has the UI
 * thread create an owner window with the container as its child, and ties a Log to the owner
 * through its QWL_USER pointer. OwnerProc turns the container's WM_CONTROL messages into Notes in
 * that Log, which test threads read back through copying accessors. The Log is shared between
 * threads, so its mutex must be held for each access, but not while a hook runs.
 */
#include "container_harness.h"

#include <cstring>

#include "controls/container/container.h"

namespace cnr_test {

struct Log {
  std::mutex mutex;  // guards everything below
  std::vector<Note> notes;
  int chars = 0;  // WM_CHAR messages that reached the owner
  USHORT hookCode = 0;
  // Holds at most one pending function; OwnerProc empties it when a notification with hookCode
  // arrives.
  std::function<void(const Note&)> hook;
};

namespace {

constexpr PCSZ kOwnerClass = "CnrTestOwner";

std::string EditText(HWND cnr) {
  const HWND mle = WinWindowFromID(cnr, CID_MLE);
  return mle ? plat::WindowText(mle) : std::string();
}

// The type behind mp2 depends on the notification code, so a code whose mp2 is not a plain record
// pointer needs a case of its own here.
Note Describe(HWND cnr, USHORT code, MPARAM mp2) {
  Note n;
  n.code = code;
  switch (code) {
    case CN_ENTER: {
      auto* nre = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
      n.rec = nre->pRecord;
      n.fKey = nre->fKey;
      break;
    }
    case CN_BEGINEDIT:
    case CN_ENDEDIT:
    case CN_REALLOCPSZ: {
      auto* ced = static_cast<PCNREDITDATA>(PVOIDFROMMP(mp2));
      n.rec = ced->pRecord;
      n.field = ced->pFieldInfo;
      break;
    }
    default:
      n.rec = static_cast<PRECORDCORE>(PVOIDFROMMP(mp2));
      break;
  }
  // Kept apart from editText because an open but empty edit field also yields "".
  n.hadField = WinWindowFromID(cnr, CID_MLE) != NULLHANDLE;
  n.editText = EditText(cnr);
  return n;
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) {
    auto* log = static_cast<Log*>(WinQueryWindowPtr(hwnd, QWL_USER));
    std::lock_guard lock(log->mutex);
    ++log->chars;
  }
  if (msg == WM_CONTROL) {
    auto* log = static_cast<Log*>(WinQueryWindowPtr(hwnd, QWL_USER));
    const HWND from = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
    // Taken before the lock and before any hook, so the note shows the edit field as it was on
    // arrival.
    Note n = Describe(from, SHORT2FROMMP(mp1), mp2);
    std::function<void(const Note&)> hook;
    {
      std::lock_guard lock(log->mutex);
      log->notes.push_back(n);
      // Moving the hook out lets it run after the lock is released. A hook may re-enter the
      // container, whose nested WM_CONTROL comes back here and would deadlock on this
      // non-recursive mutex.
      if (log->hook && log->hookCode == n.code) hook = std::move(log->hook);
      // A moved-from std::function has an unspecified state, so it is cleared explicitly; a nested
      // notification with the same code then finds no hook.
      if (hook) log->hook = nullptr;
    }
    if (hook) hook(n);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

CnrDesk::CnrDesk(ULONG style)
    : DeskFixture(kCols, kScreenRows), log_(std::make_shared<Log>()), style_(style) {}

void CnrDesk::SetUp() {
  const ULONG style = style_;
  Log* log = log_.get();
  StartUi([style, log](HAB hab) {
    WinRegisterClass(hab, kOwnerClass, OwnerProc, 0, 0);
    // Window coordinates start at the bottom left: (13 - 12) cells up leaves the lowest screen row
    // free.
    const HWND own = WinCreateWindow(
        HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, (kScreenRows - kRows) * plat::kCellH,
        kCols * plat::kCellW, kRows * plat::kCellH, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    // Must precede creating the container, because OwnerProc dereferences this pointer on the
    // first WM_CONTROL or WM_CHAR.
    WinSetWindowPtr(own, QWL_USER, log);
    WinCreateWindow(own, WC_CONTAINER, "", WS_VISIBLE | style, 0, 0, kCols * plat::kCellW,
                    kRows * plat::kCellH, own, HWND_TOP, kCnrId, nullptr, nullptr);
    return own;
  });
  owner = DeskFixture::owner();
  if (owner == NULLHANDLE) return;  // StartUi has failed the test
  cnr = WinWindowFromID(owner, kCnrId);
  ASSERT_NE(cnr, NULLHANDLE);
}

void CnrDesk::TearDown() { StopUi(); }

// Containers made here share the id kCnrId + 1, so tell them apart by handle, not by
// WinWindowFromID.
HWND CnrDesk::MakeContainer(ULONG style) {
  return WinCreateWindow(owner, WC_CONTAINER, "", style, 0, 0, kCols * plat::kCellW,
                         kRows * plat::kCellH, owner, HWND_BOTTOM, kCnrId + 1, nullptr, nullptr);
}

Item* CnrDesk::Alloc(HWND c, const char* name) {
  // The message takes only the bytes beyond the record header, hence the subtraction.
  auto* it = static_cast<Item*>(PVOIDFROMMR(WinSendMsg(
      c, CM_ALLOCRECORD, MPFROMLONG(sizeof(Item) - sizeof(MINIRECORDCORE)), MPFROMLONG(1))));
  if (!it) return nullptr;
  std::strncpy(it->name, name, sizeof it->name - 1);
  // The text points into the record itself, so it lives exactly as long as the record does.
  it->rc.pszIcon = it->name;
  it->rc.hptrIcon = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);
  return it;
}

void CnrDesk::Insert(HWND c, Item* rec, Item* parent, PRECORDCORE order) {
  RECORDINSERT ri{};
  ri.cb = sizeof ri;
  ri.pRecordOrder = order;
  ri.pRecordParent = reinterpret_cast<PRECORDCORE>(parent);
  ri.zOrder = CMA_TOP;
  ri.cRecordsInsert = 1;
  ri.fInvalidateRecord = TRUE;
  EXPECT_NE(WinSendMsg(c, CM_INSERTRECORD, MPFROMP(rec), MPFROMP(&ri)), nullptr)
      << rec->name << " error " << std::hex << WinGetLastError(WinQueryAnchorBlock(c));
}

// A null result means the allocation failed. A failed insertion only records a test failure, and
// the record is still returned.
Item* CnrDesk::Add(const char* name, Item* parent, HWND c) {
  if (!c) c = cnr;
  Item* it = Alloc(c, name);
  if (it) Insert(c, it, parent);
  return it;
}

MRESULT CnrDesk::Query(HWND c, void* rec, USHORT cmd) {
  return WinSendMsg(c, CM_QUERYRECORD, MPFROMP(rec), MPFROM2SHORT(cmd, CMA_ITEMORDER));
}

void CnrDesk::SetView(ULONG fl, PSZ title) {
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.flWindowAttr = fl;
  ci.pszCnrTitle = title;
  // The mask names the fields to apply, so a null title leaves the current one unchanged.
  EXPECT_TRUE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci),
                         MPFROMLONG(CMA_FLWINDOWATTR | (title ? CMA_CNRTITLE : 0))));
}

void CnrDesk::AddColumns() {
  auto* f = static_cast<PFIELDINFO>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(4), MPVOID)));
  ASSERT_NE(f, nullptr);
  PFIELDINFO first = f;
  // Static because the columns keep these pointers in pTitleData after the function returns.
  static char icon[] = "Icon", name[] = "Name", size[] = "Size", date[] = "Date";
  struct Column {
    ULONG flData;
    char* title;
    ULONG offStruct;
  };
  const Column columns[] = {
      {CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER, icon,
       offsetof(MINIRECORDCORE, hptrIcon)},
      {CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT, name, offsetof(MINIRECORDCORE, pszIcon)},
      {CFA_ULONG | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT, size, offsetof(Item, cbFile)},
      {CFA_DATE | CFA_HORZSEPARATOR | CFA_RIGHT, date, offsetof(Item, date)},
  };
  for (const Column& c : columns) {
    f->flData = c.flData;
    f->flTitle = CFA_FITITLEREADONLY | CFA_CENTER;
    f->pTitleData = c.title;
    f->offStruct = c.offStruct;
    // Compares addresses, not text, which works because the table stores this very array.
    if (c.title == name) nameColumn = f;
    f = f->pNextFieldInfo;
  }
  FIELDINFOINSERT fii{};
  fii.cb = sizeof fii;
  fii.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(CMA_FIRST);
  fii.fInvalidateFieldInfo = TRUE;
  fii.cFieldInfoInsert = 4;
  ASSERT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii))),
            4);
  CNRINFO ci{};
  ci.cb = sizeof ci;
  // The last column left of the split bar: Icon and Name stay left, Size and Date go right.
  ci.pFieldInfoLast = nameColumn;
  ci.xVertSplitbar = 15 * plat::kCellW;
  ASSERT_TRUE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci),
                         MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR)));
}

std::vector<Note> CnrDesk::Notes() {
  std::lock_guard lock(log_->mutex);
  return log_->notes;
}

std::vector<USHORT> CnrDesk::Codes() {
  std::vector<USHORT> out;
  // Notes() takes the lock itself; locking here as well would deadlock.
  for (const Note& n : Notes()) out.push_back(n.code);
  return out;
}

int CnrDesk::OwnerChars() {
  std::lock_guard lock(log_->mutex);
  return log_->chars;
}

// The WM_CHAR count and a pending hook survive this, so key tests compare OwnerChars() with an
// earlier value.
void CnrDesk::ClearNotes() {
  std::lock_guard lock(log_->mutex);
  log_->notes.clear();
}

void CnrDesk::HookOnce(USHORT code, std::function<void(const Note&)> fn) {
  std::lock_guard lock(log_->mutex);
  log_->hookCode = code;
  log_->hook = std::move(fn);
}

std::string CnrDesk::NamesWith(ULONG attr, const char* sep) {
  std::string out;
  Ui([&] {
    void* r = PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(attr)));
    // Each record found is the starting point for the next search; null ends the list and -1
    // reports an error. With r0 and r3 matching, sep "," gives "r0,r3,".
    for (; r && r != reinterpret_cast<void*>(-1);
         r = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(r), MPFROMSHORT(attr)))) {
      out += static_cast<Item*>(r)->name;
      out += sep;
    }
  });
  return out;
}

void GlyphCnrDesk::SetUp() {
  // Chosen before any window exists, so the first painting already uses it.
  plat::cnr::SetGlyphSet(0);
  CnrDesk::SetUp();
}

void GlyphCnrDesk::TearDown() {
  CnrDesk::TearDown();
  // Reset only after the base TearDown has called StopUi.
  plat::cnr::SetGlyphSet(-1);
}

}  // namespace cnr_test
