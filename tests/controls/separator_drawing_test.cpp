// Paths as a person on this host reads them: wherever the desktop shows text (a frame's title, a
// container's title and records, menu items, the window list, message boxes) the program's "\"
// is drawn as "/", and the stand-in for a backslash inside a host name as "\"; the edit field
// shows a name's real characters. Golden screens of each place; the program's texts stay as
// they were.
#include <thread>

#include "frame_fixture.h"
#include "kernel/names.h"
#include "support/desk_ui.h"

namespace frame_test {
namespace {

const std::string kStandIn = plat::kBackslashStandInUtf8;

class SeparatorDrawing : public FrameDesktop {
 protected:
  static constexpr int kFrameCols = 36;
  static constexpr int kFrameRows = 8;

  void SetUp() override {
    FrameDesktop::SetUp();
    w = MakeFrameWithContainer(kTitle);
    OnUi([&] {
      WinSetWindowPos(w.frame, HWND_TOP, 0, (kRows - kFrameRows) * plat::kCellH,
                      kFrameCols * plat::kCellW, kFrameRows * plat::kCellH, SWP_MOVE | SWP_SIZE);
      CNRINFO ci{};
      ci.cb = sizeof ci;
      ci.flWindowAttr = CV_TEXT | CA_CONTAINERTITLE | CA_TITLESEPARATOR;
      ci.pszCnrTitle = cnrTitle.data();
      WinSendMsg(w.child, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE));
      for (std::string& name : names) {
        auto* rec = static_cast<PRECORDCORE>(
            PVOIDFROMMR(WinSendMsg(w.child, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMLONG(1))));
        ASSERT_NE(rec, nullptr);
        rec->pszIcon = name.data();
        RECORDINSERT ri{};
        ri.cb = sizeof ri;
        ri.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
        ri.zOrder = CMA_TOP;
        ri.cRecordsInsert = 1;
        ri.fInvalidateRecord = TRUE;
        WinSendMsg(w.child, CM_INSERTRECORD, MPFROMP(rec), MPFROMP(&ri));
      }
      WinSetFocus(HWND_DESKTOP, w.child);
    });
  }
  void TearDown() override {
    if (boxThread.joinable()) {
      desk.DismissMessageBox();
      boxThread.join();
    }
    FrameDesktop::TearDown();
  }

  std::string Region(int col, int row, int cols, int rows) {
    EXPECT_TRUE(desk.WaitIdle());
    return desk_ui::ScreenRegion(desk.Screen(), col, row, cols, rows);
  }
  // The region whose top-left corner is `from` cells left of and above where text begins.
  std::string RegionAround(const std::string& text, int left, int up, int cols, int rows) {
    int col = 0, row = 0;
    EXPECT_TRUE(desk.WaitIdle());
    EXPECT_TRUE(Find(text, &col, &row)) << desk.ScreenText();
    return Region(col - left, row - up, cols, rows);
  }
  std::string TextOf(HWND hwnd) {
    char buf[256] = {};
    OnUi([&] { WinQueryWindowText(hwnd, sizeof buf, buf); });
    return buf;
  }

  static constexpr const char* kTitle = "TALVERO [C:\\tmp\\x]";
  std::string cnrTitle = "Text view - C:\\tmp\\x";
  // A directory entry, a host name holding a backslash, and a text of the program's with its
  // separator in it.
  std::string names[3] = {"..", "a" + kStandIn + "b", "c\\d"};
  TestFrame w;
  std::thread boxThread;
};

TEST_F(SeparatorDrawing, EachPlaceDrawsTheProgramsBackslashAsASlash) {
  // The frame's title, the container's title and its records.
  EXPECT_EQ(Region(0, 0, kFrameCols, kFrameRows),
            "[-] TALVERO [/tmp/x]          [v][^]\n"
            "│        Text view - /tmp/x        │\n"
            "│──────────────────────────────────│\n"
            "│..                                │\n"
            "│a\\b                               │\n"
            "│c/d                               │\n"
            "│                                  │\n"
            "└──────────────────────────────────┘\n");
  EXPECT_EQ(TextOf(w.frame), kTitle) << "only drawn so: the title keeps its backslashes";

  // A menu item, as the context menu lists other windows by their directories.
  std::string item = "C:\\tmp\\x\\a" + kStandIn + "b";
  HWND menu = NULLHANDLE;
  OnUi([&] {
    menu = WinCreateWindow(w.client, WC_MENU, nullptr, 0, 0, 0, 0, 0, w.client, HWND_TOP, 1,
                           nullptr, nullptr);
    MENUITEM mi{MIT_END, MIS_TEXT, 0, 1301, NULLHANDLE, 0};
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(item.c_str()));
    LONG x = 0, y = 0;
    plat::CellToPixel(w.client, 2, 2, &x, &y);
    WinPopupMenu(w.client, w.client, menu, x, y, 0, PU_KEYBOARD | PU_MOUSEBUTTON1);
  });
  EXPECT_EQ(RegionAround("/tmp/x/a\\b", 3, 1, 17, 3),
            "┌───────────────┐\n"
            "│  /tmp/x/a\\b   │\n"
            "└───────────────┘\n");
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());  // the menu has ended: the next key goes to the window again

  // The window list.
  desk.Key(VK_F9);
  EXPECT_EQ(RegionAround("Window list", 3, 0, 40, 2),
            "┌─ Window list ──────────────────┐\n"
            "│ TALVERO [/tmp/x]           [x] │\n");
  desk.Key(VK_ESC);

  // A message box, as the program reports a failed rename.
  const std::string report = "DosMove of C:\\tmp\\x\\a" + kStandIn + "b failed! RC(5)";
  boxThread = std::thread([report] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, report.c_str(), "C:\\tmp", 1, MB_OK | MB_MOVEABLE);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  ASSERT_TRUE(desk.WaitFor([&] { return !desk.MessageBoxes().empty(); }));
  EXPECT_EQ(RegionAround("DosMove", 2, 2, 40, 6),
            "                 /tmp\n"
            "│                                     │\n"
            "│ DosMove of /tmp/x/a\\b failed! RC(5) │\n"
            "│                                     │\n"
            "│               [ OK ]                │\n"
            "└─────────────────────────────────────┘\n");
  EXPECT_EQ(desk.MessageBoxes().at(0).text, report);
  EXPECT_EQ(desk.MessageBoxes().at(0).caption, "C:\\tmp");
  ASSERT_TRUE(desk.DismissMessageBox());
  boxThread.join();

  // The edit field shows the name's real characters: the host name's backslash, and a typed
  // "\\", which stays the program's separator (the rename refuses it) and is no stand-in.
  desk.Key(VK_DOWN);  // from ".." to the host name
  desk.Key(VK_F2);
  ASSERT_TRUE(desk.WaitIdle());  // the field has the focus
  desk.Char(U'\\');
  EXPECT_EQ(Region(0, 3, kFrameCols, 3),
            "│..                                │\n"
            "│a\\b\\                              │\n"
            "│c/d                               │\n");
  HWND field = NULLHANDLE;
  OnUi([&] { field = WinWindowFromID(w.child, CID_MLE); });
  ASSERT_NE(field, NULLHANDLE);
  EXPECT_EQ(TextOf(field), "a" + kStandIn + "b\\");
  desk.Key(VK_ESC);
}

}  // namespace
}  // namespace frame_test
