// The life of a window: creation (and refusal), destruction and its order, window words, the
// tree queries, enumeration, and handles that never come back.
#include <set>

#include "core_fixture.h"

namespace core_test {
namespace {

using WindowLife = CoreTest;

// Control state that logs when it goes.
struct LoggedControl : plat::ControlData {
  // The name is taken by value and moved, so both a literal and a char buffer can be passed.
  explicit LoggedControl(std::string n) : name(std::move(n)) {}
  // The line lands in the log at the moment the window's control data is freed, so its place among
  // the create and destroy lines shows when that happened.
  ~LoggedControl() override { TheLog().Add(name + ":control gone"); }
  std::string name;
};

// WM_CREATE answered with TRUE makes the creation fail. The refused window gets no WM_DESTROY, yet
// its child and its control data must still be cleaned up.
TEST_F(WindowLife, ARefusedCreationReturnsZeroAndTheWindowHearsNoDestroy) {
  UiThread ui;
  HWND child = NULLHANDLE;
  HWND refused = NULLHANDLE;
  // The hook also runs for the child created inside it, nested in the refuser's own WM_CREATE. The
  // name test returns false for that child, so the recorder logs it as usual.
  SetHook([&](HWND hwnd, ULONG msg, MPARAM, MPARAM mp2, MRESULT* r) {
    if (msg != WM_CREATE) return false;
    const std::string name = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2))->pszText;
    if (name != "refuser") return false;
    refused = hwnd;
    // Attached before the refusal, so the log can show that a window that never came to life still
    // frees its control data.
    plat::SetControlData(hwnd, std::make_unique<LoggedControl>("refuser"));
    // What it made before it refused goes normally.
    child = WinCreateWindow(hwnd, kRecorder, "child", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                            nullptr, nullptr);
    *r = MRFROMLONG(TRUE);
    // True means the hook has answered the message and `*r` is the result. The recorder then logs
    // no "refuser:create", which is why `want` below has none.
    return true;
  });
  // Creation and error query share one call on the UI thread, because the last error belongs to
  // the thread whose call failed.
  const auto [hwnd, err] = ui.Get<std::pair<HWND, ERRORID>>([&] {
    const HWND h = WinCreateWindow(HWND_DESKTOP, kRecorder, "refuser", WS_VISIBLE, 0, 0, 80, 32,
                                   NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    return std::make_pair(h, WinGetLastError(ui.hab()));
  });
  EXPECT_EQ(hwnd, NULLHANDLE);
  EXPECT_EQ(err, static_cast<ERRORID>(PMERR_WINDOW_REFUSED));
  // The hook saved both handles while they were still valid; after the refusal neither may name a
  // window.
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, refused));
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, child));
  // The child goes before the refuser's control data does, and there is no "refuser:destroy" line.
  const std::vector<std::string> want = {"child:create", "child:destroy", "refuser:control gone"};
  EXPECT_EQ(TheLog().Take(), want);
}

// Destruction runs in two passes: first every window in the tree hears WM_DESTROY, then the
// control data goes. A handler may therefore still use its children and its own state.
TEST_F(WindowLife, DestroyTellsTheWindowThenItsChildrenWhileAllStillWork) {
  UiThread ui;
  const HWND parent = ui.MakeWindow("parent");
  const HWND kid1 = ui.MakeWindow("kid1", parent);
  const HWND kid2 = ui.MakeWindow("kid2", parent);
  const HWND grandkid = ui.MakeWindow("grandkid", kid1);
  ui.Run([&] {
    // Each control takes its window's own text as its name; the longest, "grandkid", needs 9 of
    // the 16 bytes with its terminator.
    for (HWND h : {parent, kid1, kid2, grandkid}) {
      char name[16] = {};
      WinQueryWindowText(h, sizeof name, name);
      plat::SetControlData(h, std::make_unique<LoggedControl>(name));
    }
  });
  // Drops the four create lines, so that the log checked below starts with the destruction.
  TheLog().Take();
  SetHook([&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    // In its WM_DESTROY the parent can still talk to its children.
    if (msg == WM_DESTROY && hwnd == parent) {
      // kMsgEcho answers 1 with 2, hence "echo 2" in the log. It comes before "parent:destroy"
      // because the hook runs ahead of the recorder's own logging.
      TheLog().Add("echo " +
                   std::to_string(LONGFROMMR(WinSendMsg(kid1, kMsgEcho, MPFROMLONG(1), 0))));
    }
    return false;
  });
  EXPECT_TRUE(ui.Get<BOOL>([&] { return WinDestroyWindow(parent); }));
  const std::vector<std::string> log = TheLog().Take();
  // Top-down WM_DESTROY (topmost child first), then the control data of each.
  const std::vector<std::string> destroys = {"echo 2", "parent:destroy", "kid2:destroy",
                                             "kid1:destroy", "grandkid:destroy"};
  // Five expected lines plus four control data make at least 9. This has to be an ASSERT, since
  // the next line reads `begin() + 5`.
  ASSERT_GE(log.size(), destroys.size() + 4);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), destroys);
  // Only the kind of the remaining lines is checked; the order in which the four control data go
  // is left open.
  for (size_t i = 5; i < log.size(); ++i) EXPECT_NE(log[i].find("control gone"), std::string::npos);
  for (HWND h : {parent, kid1, kid2, grandkid}) EXPECT_FALSE(WinIsWindow(NULLHANDLE, h));
}

// The peer is a different thread with its own queue. The refusal is reported there, to the caller,
// and not to the thread that owns the window.
TEST_F(WindowLife, OnlyTheOwnThreadMayDestroyAWindow) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  OnPeer([&](HAB hab) {
    EXPECT_FALSE(WinDestroyWindow(w));
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_NOT_OWNER_THREAD));
  });
  EXPECT_TRUE(WinIsWindow(NULLHANDLE, w));
  // The refusal comes before any message is sent: the window never hears a WM_DESTROY.
  EXPECT_FALSE(TheLog().Has("w:destroy"));
}

// Nobody calls WinDestroyWindow here. The peer leaves both windows behind, and the end of its
// queue must destroy them with the usual messages, parent first.
TEST_F(WindowLife, DestroyingTheQueueDestroysTheThreadsWindows) {
  UiThread ui;  // registers the recorder class
  std::vector<HWND> made;
  OnPeer([&](HAB hab) {
    const HWND frame = WinCreateWindow(HWND_DESKTOP, kRecorder, "top", 0, 0, 0, 0, 0, NULLHANDLE,
                                       HWND_TOP, 0, nullptr, nullptr);
    if (frame == NULLHANDLE) {
      ADD_FAILURE() << "cannot create: " << WinGetLastError(hab);
      return;
    }
    // Stored for the checks after OnPeer, when the peer's queue is gone and the handles must be
    // dead.
    made = {frame, WinCreateWindow(frame, kRecorder, "inner", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                   0, nullptr, nullptr)};
  });
  // (The peer's scope ended with WinDestroyMsgQueue and WinTerminate.)
  ASSERT_EQ(made.size(), 2u);
  for (HWND h : made) EXPECT_FALSE(WinIsWindow(NULLHANDLE, h));
  const std::vector<std::string> want = {"top:create", "inner:create", "top:destroy",
                                         "inner:destroy"};
  EXPECT_EQ(TheLog().Take(), want);
}

TEST_F(WindowLife, WindowWordsHoldWhatWasSetAndRefuseWhatDoesNotExist) {
  UiThread ui;  // recorder windows have 12 bytes: QWL_USER and the slots at 4 and 8
  const HWND w = ui.MakeWindow("w", HWND_DESKTOP, 0, 77);
  int anchor = 0;
  EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &anchor));
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &anchor);
  // A ULONG at `index` needs four bytes within the 12: 8 + 4 = 12 just fits, while 12 is past the
  // end. 6 would fit by size but straddles the slots at 4 and 8, and -7 names no window word.
  struct Case {
    LONG index;
    bool exists;
  } cases[] = {{4, true}, {8, true}, {12, false}, {6, false}, {-7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The index is part of the value, so a write that landed in the wrong slot would show: slot 4
    // holds 0xC0DE0004, slot 8 holds 0xC0DE0008.
    EXPECT_EQ(WinSetWindowULong(w, c.index, 0xC0DE0000u + c.index) != FALSE, c.exists);
    EXPECT_EQ(WinQueryWindowULong(w, c.index), c.exists ? 0xC0DE0000u + c.index : 0u);
  }
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &anchor) << "the other slots leave QWL_USER alone";
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 77);
  // Only the bits in the mask (last argument) change. The first call makes the low four bits 0101;
  // the second, with mask 0110, sets bit 1 and clears bit 2, which gives 0011 = 3.
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0x5, 0xF));
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0x2, 0x6));
  EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE) & 0xF, 0x3u);
  // Once the window is destroyed, a query answers null and a set is refused.
  ui.Run([&] { WinDestroyWindow(w); });
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), nullptr);
  EXPECT_FALSE(WinSetWindowPtr(w, QWL_USER, &anchor));
}

TEST_F(WindowLife, TreeQueriesFollowParentsAndZOrder) {
  UiThread ui;
  const HWND frame = ui.MakeWindow("frame");
  const HWND a = ui.MakeWindow("a", frame, 0, 5);
  const HWND b = ui.MakeWindow("b", frame, 0, 6);  // made last: on top
  const HWND deep = ui.MakeWindow("deep", a, 0, 6);
  EXPECT_EQ(WinQueryWindow(frame, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(WinQueryWindow(a, QW_PARENT), frame);
  // Siblings run from top to bottom: b, then a. QW_NEXT goes down this order and QW_PREV goes up.
  EXPECT_EQ(WinQueryWindow(frame, QW_TOP), b);
  EXPECT_EQ(WinQueryWindow(frame, QW_BOTTOM), a);
  EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
  EXPECT_EQ(WinQueryWindow(a, QW_PREV), b);
  EXPECT_EQ(WinQueryWindow(a, QW_NEXT), NULLHANDLE);
  // Direct children only: "deep" also has id 6 but lies one level down.
  EXPECT_EQ(WinWindowFromID(frame, 6), b);
  EXPECT_EQ(WinWindowFromID(frame, 5), a);
  // With b gone, id 6 is found no more, although "deep" with the same id is still alive under a.
  ui.Run([&] { WinDestroyWindow(b); });
  EXPECT_EQ(WinWindowFromID(frame, 6), NULLHANDLE);
  // a is now the only child, so sending it to the bottom leaves it on top as well.
  ui.Run([&] { WinSetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER); });
  EXPECT_EQ(WinQueryWindow(frame, QW_TOP), a);
  (void)deep;
  char name[8] = {};
  // The 8-byte buffer takes 7 characters and the terminator; the returned length leaves the
  // terminator out.
  EXPECT_EQ(WinQueryClassName(frame, sizeof name, name), 7);
  EXPECT_STREQ(name, "CoreTes") << "cut to the buffer, terminated";
}

TEST_F(WindowLife, EnumerationIsASnapshotTopFirstThatSkipsTheDestroyed) {
  UiThread ui;
  const HWND w1 = ui.MakeWindow("w1");
  const HWND w2 = ui.MakeWindow("w2");
  const HWND w3 = ui.MakeWindow("w3");
  // The snapshot holds w3, w2, w1, the newest on top. Windows made later are not added, and
  // destroyed ones are passed over when their turn comes.
  const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  ASSERT_NE(henum, NULLHANDLE);
  const HWND later = ui.MakeWindow("later");  // not in the snapshot
  EXPECT_EQ(WinGetNextWindow(henum), w3);
  // w2 would be next; destroying it now makes the enumeration go straight on to w1.
  ui.Run([&] { WinDestroyWindow(w2); });
  EXPECT_EQ(WinGetNextWindow(henum), w1);
  EXPECT_EQ(WinGetNextWindow(henum), NULLHANDLE);
  EXPECT_TRUE(WinEndEnumWindows(henum));
  // An ended enumeration handle answers like an exhausted one, and ending it a second time fails.
  EXPECT_EQ(WinGetNextWindow(henum), NULLHANDLE);
  EXPECT_FALSE(WinEndEnumWindows(henum));
  (void)later;
}

TEST_F(WindowLife, AHandleNeverComesBackEvenAfterItsSlotWasReused70000Times) {
  UiThread ui;
  const HWND first = ui.MakeWindow("first");
  const HWND keeper = ui.MakeWindow("keeper");
  ui.Run([&] {
    WinDestroyWindow(first);
    std::set<HWND> seen{first, keeper};
    // 70000 is more than 65536, so a 16-bit reuse count in the handle would wrap around within
    // this loop and repeat a value.
    for (int i = 0; i < 70000; ++i) {
      const HWND w = WinCreateWindow(HWND_OBJECT, kRecorder, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                     HWND_TOP, 0, nullptr, nullptr);
      ASSERT_NE(w, NULLHANDLE);
      ASSERT_GT(w, HWND_BOTTOM) << "never one of the reserved values";
      // `insert` reports false for a value already in the set, which starts out with `first` and
      // `keeper`, so those two may not reappear either.
      ASSERT_TRUE(seen.insert(w).second) << "handle " << w << " came back at " << i;
      ASSERT_FALSE(WinIsWindow(ui.hab(), first));
      WinDestroyWindow(w);
    }
  });
  // The stale handle must not reach whatever took its place, while a window that lived through all
  // the reuse still works.
  EXPECT_FALSE(WinSetWindowULong(first, 4, 1));
  EXPECT_TRUE(WinSetWindowULong(keeper, 4, 1));
}

TEST_F(WindowLife, PositionsMapBetweenWindowsAndToTheScreen) {
  UiThread ui;
  const HWND top = ui.MakeWindow("top");
  const HWND inner = ui.MakeWindow("inner", top);
  ui.Run([&] {
    // A cell is 8 x 16 pixels and y counts upwards from the parent's bottom edge. So top lies at
    // (80, 80) with 30 x 10 cells, and inner at (16, 48) within it with 4 x 2 cells.
    WinSetWindowPos(top, NULLHANDLE, 8 * 10, 16 * 5, 8 * 30, 16 * 10, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(inner, NULLHANDLE, 8 * 2, 16 * 3, 8 * 4, 16 * 2, SWP_MOVE | SWP_SIZE);
  });
  EXPECT_TRUE(TheLog().Has("top:size:240x160"));
  POINTL pt{1, 2};
  EXPECT_TRUE(WinMapWindowPoints(inner, HWND_DESKTOP, &pt, 1));
  EXPECT_EQ(pt.x, 80 + 16 + 1);
  EXPECT_EQ(pt.y, 80 + 48 + 2);
  EXPECT_TRUE(WinMapWindowPoints(HWND_DESKTOP, inner, &pt, 1));
  EXPECT_EQ(pt.x, 1);
  EXPECT_EQ(pt.y, 2);
  // 25 rows: the top window's 10 rows end 5 rows above the bottom.
  const plat::CellRect r = plat::WindowScreenCells(inner);
  // Cell rows count from the top, pixels from the bottom. Inner starts 5 + 3 = 8 rows above the
  // bottom and is 2 high, so its top row is 25 - 8 - 2 = 15; its column is 10 + 2 = 12.
  EXPECT_EQ(r, (plat::CellRect{12, 25 - 5 - 3 - 2, 4, 2}));
  int col = -1, row = -1;
  // Pixel (28, 24) lies inside a cell: 28 / 8 gives column 3, and 24 / 16 gives the second row
  // from the bottom, which is the top row of a window 2 rows high.
  plat::PixelToCell(inner, 8 * 3 + 4, 16 * 1 + 8, &col, &row);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 0) << "row 0 is the window's top row";
  LONG x = 0, y = 0;
  // The way back gives the cell's lower left corner, (24, 16), and not the point that was mapped
  // above.
  plat::CellToPixel(inner, 3, 0, &x, &y);
  EXPECT_EQ(x, 24);
  EXPECT_EQ(y, 16);
}

}  // namespace
}  // namespace core_test
