/*
 * Runs real frame windows on a test desktop and records what their clients receive. SetUp clears
 * the shared record and starts the user-interface thread, and Make then builds each frame there
 * through OnUi. ClientProc writes closes and sizes into the record on that thread, while the query
 * methods read it from the test thread, both under one mutex. Input and screen lookups go through
 * the desktop itself, so a test acts, waits for idle and then looks.
 */
#include "frame_fixture.h"

#include "menu_fixture.h"
#include "support/desk_ui.h"
#include "support/ui_jobs.h"

namespace frame_test {
namespace {

constexpr PCSZ kClientClass = "FrameTestClient";
constexpr PCSZ kChildClass = "FrameTestChild";

// As the program does for its container's CN_CONTEXTMENU: loads the context menu afresh and pops
// it up in the middle of the client, which gets its WM_MENUEND and destroys it there.
void OpenContextMenu(HWND client) {
  const HWND menu = WinLoadMenu(client, NULLHANDLE, kContextMenuId);
  RECTL r{};
  if (menu == NULLHANDLE || !WinQueryWindowRect(client, &r)) return;
  WinPopupMenu(client, client, menu, r.xRight / 2, r.yTop / 2, 0, menutest::kContextFlags);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    // Answered here without WinDefWindowProc, whose default for WM_CLOSE posts WM_QUIT and would
    // end the thread's message loop.
    case WM_CLOSE: {
      std::lock_guard<std::mutex> lock(Observed().mutex);
      ++Observed().closes[hwnd];
      return MRFROMLONG(0);
    }
    case WM_SIZE: {
      {
        // The lock ends with this inner block, before the children are resized: WinSetWindowPos
        // sends messages synchronously, and a nested one that reached this procedure would block
        // on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(Observed().mutex);
        Observed().sizes[hwnd] = {SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
        ++Observed().sizeCount[hwnd];
      }
      // The children share the client's area, as the container fills a directory window.
      for (HWND c = WinQueryWindow(hwnd, QW_TOP); c != NULLHANDLE; c = WinQueryWindow(c, QW_NEXT))
        WinSetWindowPos(c, NULLHANDLE, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                        SWP_MOVE | SWP_SIZE);
      return MRFROMLONG(0);
    }
    case WM_CONTROL:
      if (SHORT2FROMMP(mp1) == CN_CONTEXTMENU) OpenContextMenu(hwnd);
      return MRFROMLONG(0);
    case WM_MENUEND:
      // The id check limits destruction to the end of the menu identified as FID_MENU; the end of
      // a submenu with another id leaves the popup alive.
      if (SHORT1FROMMP(mp1) == FID_MENU) WinDestroyWindow(HWNDFROMMP(mp2));
      return MRFROMLONG(0);
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ChildProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

Seen& Observed() {
  static Seen seen;
  return seen;
}

void FrameDesktop::SetUp() {
  {
    // The record is a static that outlives each test, so without clearing, a window handle that
    // came up again would start with an earlier test's counts.
    std::lock_guard<std::mutex> lock(Observed().mutex);
    Observed().closes.clear();
    Observed().sizes.clear();
    Observed().sizeCount.clear();
  }
  runner_ = desk_ui::StartUiThread(desk, [](HAB hab) -> HWND {
              WinRegisterClass(hab, kClientClass, ClientProc, 0, 0);
              WinRegisterClass(hab, kChildClass, ChildProc, 0, 0);
              return NULLHANDLE;
            }).jobs;
  ASSERT_NE(runner_, NULLHANDLE);
  ASSERT_TRUE(desk.WaitIdle());
}

void FrameDesktop::TearDown() {
  // TearDown also runs after a fatal failure in SetUp, when there may be no job window to post to.
  if (runner_ != NULLHANDLE) WinPostMsg(runner_, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  EXPECT_TRUE(desk.Join(&status));
}

// Waits twice: for fn itself, then for the messages it left behind. A failed ASSERT returns only
// from this method, so the caller carries on.
void FrameDesktop::OnUi(const std::function<void()>& fn) {
  ASSERT_TRUE(test_support::RunJob(runner_, fn));
  ASSERT_TRUE(desk.WaitIdle());
}

TestFrame FrameDesktop::MakeFrame(const std::string& title, ULONG flags) {
  return Make(title, flags, kChildClass, WS_VISIBLE);
}

TestFrame FrameDesktop::MakeFrameWithContainer(const std::string& title) {
  return Make(title, kProgramFlags, WC_CONTAINER, WS_VISIBLE | CCS_MINIRECORDCORE | CCS_EXTENDSEL);
}

TestFrame FrameDesktop::Make(const std::string& title, ULONG flags, PCSZ childClass,
                             ULONG childStyle) {
  TestFrame t;
  const ULONG id = nextId_++;
  OnUi([&] {
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = flags;
    fcd.idResources = 1;
    t.frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                              id, &fcd, nullptr);
    t.client = WinCreateWindow(t.frame, kClientClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                               FID_CLIENT, nullptr, nullptr);
    // child2 comes first because child, also created at HWND_TOP, then lands above it and is the
    // one QW_TOP finds.
    t.child2 = WinCreateWindow(t.client, kChildClass, nullptr, WS_VISIBLE, 0, 0, 0, 0, t.client,
                               HWND_TOP, 31, nullptr, nullptr);
    t.child = WinCreateWindow(t.client, childClass, nullptr, childStyle, 0, 0, 0, 0, t.client,
                              HWND_TOP, 30, nullptr, nullptr);
    WinSetWindowText(t.frame, title.c_str());
    // Without SWP_MOVE and SWP_SIZE the four zeros are ignored. Showing comes last, when the
    // client and its children already exist.
    WinSetWindowPos(t.frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  });
  EXPECT_NE(t.frame, NULLHANDLE);
  EXPECT_NE(t.client, NULLHANDLE);
  return t;
}

void FrameDesktop::SlowDrag(int col0, int row0, int col1, int row1) {
  using MK = plat::InputEvent::MouseKind;
  auto step = [&](MK kind, int col, int row, int button) {
    plat::InputEvent ev;
    ev.kind = plat::InputEvent::Kind::Mouse;
    ev.mouse = kind;
    ev.button = button;
    ev.col = col;
    ev.row = row;
    plat::DeliverInput(ev);
    ASSERT_TRUE(desk.WaitIdle());
  };
  step(MK::Move, col0, row0, 0);
  step(MK::Down, col0, row0, 1);
  step(MK::Move, col1, row1, 1);
  step(MK::Up, col1, row1, 1);
}

int FrameDesktop::Closes(HWND client) {
  std::lock_guard<std::mutex> lock(Observed().mutex);
  auto it = Observed().closes.find(client);
  return it == Observed().closes.end() ? 0 : it->second;
}

std::pair<int, int> FrameDesktop::LastSize(HWND client) {
  std::lock_guard<std::mutex> lock(Observed().mutex);
  auto it = Observed().sizes.find(client);
  // -1, -1 means no WM_SIZE was recorded, which a real size of 0, 0 could not express.
  return it == Observed().sizes.end() ? std::pair<int, int>{-1, -1} : it->second;
}

int FrameDesktop::SizeCount(HWND client) {
  std::lock_guard<std::mutex> lock(Observed().mutex);
  auto it = Observed().sizeCount.find(client);
  return it == Observed().sizeCount.end() ? 0 : it->second;
}

HWND FrameDesktop::Active() { return WinQueryActiveWindow(HWND_DESKTOP); }
HWND FrameDesktop::Focus() { return WinQueryFocus(HWND_DESKTOP); }

bool FrameDesktop::Find(const std::string& text, int* col, int* row, int fromRow) {
  const std::u32string wide(text.begin(), text.end());  // the tests' texts are ASCII
  return desk_ui::FindOnScreen(desk.Screen(), wide, col, row, fromRow);
}

plat::Role FrameDesktop::RoleAt(int col, int row) { return desk.Screen().at(col, row).role; }

std::u32string FrameDesktop::CellsAt(int col, int row, int cols) {
  // One copy of the screen serves the whole loop, so the cells belong to the same moment.
  const plat::Surface screen = desk.Screen();
  std::u32string out;
  for (int c = col; c < col + cols; ++c) {
    const char32_t ch = desk_ui::CellOnScreen(screen, c, row).ch;
    // A zero cell adds nothing, so a wide character followed by a letter over three cells gives
    // two characters.
    if (ch != 0) out += ch;
  }
  return out;
}

}  // namespace frame_test
