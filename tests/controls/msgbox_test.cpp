// The message box and the alarm on the test desktop: a box on a second thread while the first
// thread's windows keep working, dismissal by keys and mouse, moving, focus, failures, sounds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "controls/msgbox/msgbox_layout.h"
#include "controls/msgbox/open_boxes.h"
#include "core/input.h"
#include "kernel/failpoint.h"
#include "owner_desk.h"
#include "support/desk_ui.h"

namespace {

constexpr ULONG kReportStyle = MB_OK | MB_MOVEABLE;  // the program's failure reports
// Stands in `result` until a box is answered. Answer() waits for any other value, so a test that
// opens boxes in a row must put it back before the next one.
constexpr ULONG kNoAnswer = 0xDEADu;

// Fixture with two ways to open a box. WinMessageBox blocks its caller until the box is answered,
// so it runs on a thread other than the test's, which is then free to send keys and clicks.
class BoxDesk : public ownerdesk::OwnerDesk {
 protected:
  // A failed assertion can leave a test with its box still open. The box is dismissed before the
  // join, since its thread cannot end earlier, and the join is needed because destroying a
  // joinable std::thread terminates the program. The base destructor takes the desktop down only
  // afterwards.
  ~BoxDesk() override {
    plat::failpoint::DisarmAll();
    if (boxThread.joinable()) {
      desk.DismissMessageBox();
      boxThread.join();
    }
  }

  // Opens a box on a thread of its own with its own message queue, as a population thread
  // reports; returns once the box is listed as open.
  void OpenOnSecondThread(const char* text, ULONG style = kReportStyle) {
    // The lambda keeps only the pointer to `text`, so the string must outlive the thread; the
    // tests pass literals.
    boxThread = std::thread([this, text, style] {
      HAB hab = WinInitialize(0);
      // The box needs a message queue on the thread that opens it; without one the call answers
      // MBID_ERROR.
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      result = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "TALVERO", 1, style);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    // Waits for any open box, so it tells nothing about the new one if another was already open.
    ASSERT_TRUE(desk.WaitFor([&] { return !plat::OpenMessageBoxes().empty(); }));
    ASSERT_TRUE(desk.WaitIdle());
  }

  // Opens a box on the user-interface thread (it blocks there, in its modal loop).
  void OpenOnUiThread(const char* text, ULONG style = kReportStyle) {
    // Kept in a member because UiAsync() takes a pointer and returns before the job has run; a
    // local function would be gone by then.
    job = [this, text, style] {
      result = WinMessageBox(HWND_DESKTOP, owner(), text, "TALVERO", 1, style);
    };
    UiAsync(&job);
    ASSERT_TRUE(desk.WaitFor([&] { return !plat::OpenMessageBoxes().empty(); }));
    ASSERT_TRUE(desk.WaitIdle());
  }

  // Waits for the box to be answered.
  ULONG Answer() {
    // EXPECT and not ASSERT, since the function returns a value. The last WaitIdle() lets the
    // screen settle, so that callers can look for what the closed box left behind.
    EXPECT_TRUE(desk.WaitFor([&] { return result != kNoAnswer; }));
    if (boxThread.joinable()) boxThread.join();
    desk.WaitIdle();
    return result;
  }

  // Written by the thread that opened the box and polled by the test, hence atomic.
  std::atomic<ULONG> result{kNoAnswer};
  std::thread boxThread;
  std::function<void()> job;
};

TEST_F(BoxDesk, BoxOnSecondThreadWhileTheFirstKeepsServingInput) {
  OpenOnSecondThread("DosMove of C:\\a to C:\\b failed! RC(5)");
  const std::vector<plat::MessageBoxInfo> boxes = plat::OpenMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "TALVERO");
  EXPECT_EQ(boxes[0].text, "DosMove of C:\\a to C:\\b failed! RC(5)");
  EXPECT_EQ(boxes[0].style, kReportStyle);

  int col = 0;
  int row = 0;
  ASSERT_TRUE(
      Find(U"DosMove of /a to /b failed! RC(5)", &col, &row));  // paths as the host writes them
  int titleCol = 0;
  int titleRow = 0;
  ASSERT_TRUE(Find(U"TALVERO", &titleCol, &titleRow));
  EXPECT_LT(titleRow, row) << "the caption is the box's title";
  EXPECT_EQ(CellAt(titleCol, titleRow).role, plat::Role::TitleActive);
  const plat::MsgBoxLayout layout =
      plat::LayOutMessageBox(boxes[0].caption, boxes[0].text, kReportStyle, kCols, kRows);
  EXPECT_EQ(titleRow, (kRows - 1 - layout.rows) / 2) << "centred above the hint row";
  EXPECT_EQ(titleCol, (kCols - layout.cols) / 2 + (layout.cols - 7) / 2)
      << "centred, and the caption centred in its title";

  // The first thread still serves its windows: a click on the owner, far from the box.
  desk.Click(0, kRows - 2);  // the bottom row is the hint row's
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(result.load(), kNoAnswer) << "the box is still open";

  int okCol = 0;
  int okRow = 0;
  ASSERT_TRUE(Find(U"[ OK ]", &okCol, &okRow));
  desk.Click(okCol + 2, okRow);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
  EXPECT_TRUE(plat::OpenMessageBoxes().empty());
  EXPECT_FALSE(desk.ScreenContains("RC(5)"));
}

TEST_F(BoxDesk, OpenBoxesAreListedOldestFirst) {
  OpenOnSecondThread("first");
  std::atomic<ULONG> second{kNoAnswer};
  // The second box runs on the user-interface thread, as the first keeps its own thread blocked.
  // The job writes to a local, so the test waits for `second` before it goes on.
  job = [&] { second = WinMessageBox(HWND_DESKTOP, owner(), "second", "TALVERO", 2, MB_OK); };
  UiAsync(&job);
  ASSERT_TRUE(desk.WaitFor([] { return plat::OpenMessageBoxes().size() == 2; }));
  std::vector<plat::MessageBoxInfo> boxes = plat::OpenMessageBoxes();
  EXPECT_EQ(boxes[0].text, "first");
  EXPECT_EQ(boxes[1].text, "second");
  desk.WaitIdle();
  // Enter goes to whichever box has the focus, so the two presses in this test answer the boxes in
  // the reverse of the order they were opened.
  desk.Key(VK_ENTER);  // the newest box has the focus
  ASSERT_TRUE(desk.WaitFor([&] { return second != kNoAnswer; }));
  EXPECT_EQ(second.load(), static_cast<ULONG>(MBID_OK));
  boxes = plat::OpenMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "first");
  EXPECT_EQ(result.load(), kNoAnswer);
  desk.WaitIdle();
  desk.Key(VK_ENTER);  // the focus went back to the first box
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

TEST_F(BoxDesk, PressOnOkReleasedElsewhereChoosesNothing) {
  OpenOnSecondThread("Careful");
  int okCol = 0;
  int okRow = 0;
  ASSERT_TRUE(Find(U"[ OK ]", &okCol, &okRow));
  // Pressed on the button but released two rows higher: a choice needs both on the button.
  desk.Drag(okCol + 2, okRow, okCol + 2, okRow - 2);
  desk.Click(okCol - 3, okRow);  // beside the button, inside the box
  EXPECT_EQ(result.load(), kNoAnswer);
  EXPECT_EQ(plat::OpenMessageBoxes().size(), 1u);
  // A full click still works afterwards, so the abandoned press left no state that blocks the
  // button.
  desk.Click(okCol + 2, okRow);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

// Each case opens a box on the user-interface thread, sends its keys and compares the answer. In
// the Right case the focus starts on OK, moves to Cancel, and Enter then answers MBID_CANCEL.
TEST_F(BoxDesk, DismissalKeys) {
  struct {
    const char* what;
    ULONG style;
    std::vector<USHORT> keys;  // virtual keys, or a letter (typed)
    ULONG answer;
  } const cases[] = {
      {"Enter", kReportStyle, {VK_ENTER}, MBID_OK},
      {"Space", kReportStyle, {VK_SPACE}, MBID_OK},
      {"Esc", kReportStyle, {VK_ESC}, MBID_OK},
      {"the button's letter", kReportStyle, {'o'}, MBID_OK},
      {"Esc chooses Cancel", MB_OKCANCEL, {VK_ESC}, MBID_CANCEL},
      {"Right moves to Cancel", MB_OKCANCEL, {VK_RIGHT, VK_ENTER}, MBID_CANCEL},
      {"the default button", MB_YESNO | MB_DEFBUTTON2, {VK_ENTER}, MBID_NO},
      {"a letter in Yes/No", MB_YESNO, {'Y'}, MBID_YES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, Answer() would return at once with the value of the case before.
    result = kNoAnswer;
    OpenOnUiThread("Proceed?", c.style);
    for (USHORT k : c.keys) {
      // Virtual keys and letters share one list. The virtual keys used here have codes below 'A',
      // so the comparison tells them apart; a key with a higher code would be typed as a
      // character.
      if (k >= 'A') {
        desk.Char(static_cast<char32_t>(k));
      } else {
        desk.Key(k);
      }
    }
    EXPECT_EQ(Answer(), c.answer);
    EXPECT_TRUE(plat::OpenMessageBoxes().empty());
  }
}

// The core closes what the message box registered for a vanished terminal: each open box, on
// either thread, answers as Esc would.
TEST_F(BoxDesk, AVanishedTerminalAnswersEveryOpenBoxAsEsc) {
  OpenOnSecondThread("Proceed?", MB_OKCANCEL);
  ASSERT_EQ(plat::OpenMessageBoxes().size(), 1u);
  plat::InputEvent gone;
  gone.kind = plat::InputEvent::Kind::Gone;
  plat::DeliverInput(gone);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_CANCEL));
  EXPECT_TRUE(plat::OpenMessageBoxes().empty());
}

TEST_F(BoxDesk, FocusGoesBackToTheWindowThatHadIt) {
  // A precondition: if the owner did not have the focus now, the last check would prove nothing
  // about giving it back.
  ASSERT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), owner());
  OpenOnUiThread("Note");
  const HWND box = plat::OpenMessageBoxes().at(0).hwnd;
  // Asked from the test's thread while the user-interface thread is still inside WinMessageBox.
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), box);
  desk.Key(VK_ENTER);
  ASSERT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), owner());
}

TEST_F(BoxDesk, DraggingTheTitleMovesAMovableBox) {
  OpenOnSecondThread("Drag me");
  int col = 0;
  int row = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col, &row));
  // Grabs the first letter of the caption and lets go 6 cells left and 3 rows down; the caption
  // must move by exactly that much.
  desk.Drag(col, row, col - 6, row + 3);
  int col2 = 0;
  int row2 = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col2, &row2));
  EXPECT_EQ(col2, col - 6);
  EXPECT_EQ(row2, row + 3);
  EXPECT_EQ(result.load(), kNoAnswer) << "dragging answers nothing";
  desk.Key(VK_ENTER);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

TEST_F(BoxDesk, CtrlArrowsMoveAMovableBoxByOneCell) {
  OpenOnSecondThread("Move me");
  int col = 0;
  int row = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col, &row));
  // Two steps right and one down, so the caption ends at col + 2, row + 1.
  desk.Key(VK_RIGHT, KC_CTRL);
  desk.Key(VK_RIGHT, KC_CTRL);
  desk.Key(VK_DOWN, KC_CTRL);
  int col2 = 0;
  int row2 = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col2, &row2));
  EXPECT_EQ(col2, col + 2);
  EXPECT_EQ(row2, row + 1);
  desk.Key(VK_ENTER);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

// The same kinds of drag and Ctrl+arrow as in the tests above, but without MB_MOVEABLE, must leave
// the caption where it was.
TEST_F(BoxDesk, BoxWithoutMoveableStaysPut) {
  OpenOnSecondThread("Fixed", MB_OK);
  int col = 0;
  int row = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col, &row));
  desk.Drag(col, row, col - 6, row + 3);
  desk.Key(VK_LEFT, KC_CTRL);
  int col2 = 0;
  int row2 = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col2, &row2));
  EXPECT_EQ(col2, col);
  EXPECT_EQ(row2, row);
  desk.Key(VK_ENTER);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

TEST_F(BoxDesk, ScreenResizesKeepTheBoxInSight) {
  OpenOnSecondThread("Still here");
  int col = 0;
  int row = 0;
  ASSERT_TRUE(Find(U"TALVERO", &col, &row));
  // A larger screen leaves it where it was; a smaller one than its place moves it onto the
  // screen as far as it must, and a one-cell screen harms nothing.
  for (auto [cols, rows] : {std::pair{200, 60}, {24, 6}, {1, 1}, {24, 6}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    desk.Resize(cols, rows);
    ASSERT_TRUE(desk.WaitIdle());
    int col2 = 0;
    int row2 = 0;
    // The exact place is compared only here, before a smaller screen has forced the box to move.
    if (cols == 200) {
      ASSERT_TRUE(Find(U"TALVERO", &col2, &row2));
      EXPECT_EQ(col2, col);
      EXPECT_EQ(row2, row);
    } else if (cols == 24) {
      EXPECT_TRUE(Find(U"TALVERO", &col2, &row2));
    }
  }
  desk.Key(VK_ENTER);
  EXPECT_EQ(Answer(), static_cast<ULONG>(MBID_OK));
}

TEST_F(BoxDesk, ReportWithAHostileNameShowsPlaceholders) {
  OpenOnSecondThread("DosMove of C:\\x\x1b[2J\xff failed!");
  EXPECT_TRUE(desk.ScreenContains("of /x^[[2J\\xFF failed!"));
  EXPECT_EQ(plat::OpenMessageBoxes().at(0).text, "DosMove of C:\\x\x1b[2J\xff failed!");
}

TEST_F(BoxDesk, ThreadWithoutAQueueGetsAnErrorAtOnce) {
  ULONG answer = kNoAnswer;
  std::thread t([&] { answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", "T", 1, MB_OK); });
  // Nobody dismisses a box here, so the join returns only because the call fails without waiting.
  // It also makes `answer` safe to read without an atomic.
  t.join();
  EXPECT_EQ(answer, static_cast<ULONG>(MBID_ERROR));
  EXPECT_TRUE(plat::OpenMessageBoxes().empty());
}

TEST_F(BoxDesk, FailpointMakesTheBoxFailWithItsError) {
  plat::failpoint::Arm("WinMessageBox", PMERR_FAILPOINT);
  ULONG answer = 0;
  ERRORID err = 0;
  Ui([&] {
    answer = WinMessageBox(HWND_DESKTOP, owner(), "x", "T", 1, MB_OK);
    // Read in the same job as the failed call, since the last error belongs to that thread.
    err = WinGetLastError(WinQueryAnchorBlock(owner()));
  });
  EXPECT_EQ(answer, static_cast<ULONG>(MBID_ERROR));
  EXPECT_EQ(ERRORIDERROR(err), PMERR_FAILPOINT);
}

TEST_F(BoxDesk, AlarmsAndBeepsAreRecorded) {
  EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_WARNING));
  EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_NOTE));
  EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
  EXPECT_EQ(DosBeep(1000, 1000), static_cast<APIRET>(NO_ERROR));
  const std::vector<plat::SoundRecord> sounds = desk.Sounds();
  ASSERT_EQ(sounds.size(), 4u);
  const ULONG types[] = {WA_WARNING, WA_NOTE, WA_ERROR};
  // The records come in the order of the calls, so the index pairs each alarm with its type and
  // leaves the beep last.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sounds[i].kind, plat::SoundRecord::Kind::Alarm);
    EXPECT_EQ(sounds[i].a, types[i]);
  }
  EXPECT_EQ(sounds[3].kind, plat::SoundRecord::Kind::Beep);
  EXPECT_EQ(sounds[3].a, 1000u);
  EXPECT_EQ(sounds[3].b, 1000u);
}

TEST_F(BoxDesk, AlarmFailpoint) {
  plat::failpoint::Arm("WinAlarm", PMERR_FAILPOINT);
  EXPECT_FALSE(WinAlarm(HWND_DESKTOP, WA_WARNING));
  // An alarm that fails leaves no record either.
  EXPECT_TRUE(desk.Sounds().empty());
}

}  // namespace

namespace {

// A report box as the user sees it: the caption in its title bar, the text, the button (the
// paths drawn as the host writes them).
TEST_F(BoxDesk, ReportBoxGoldenScreen) {
  OpenOnUiThread("DosMove of C:\\a to C:\\b failed! RC(5)");
  const std::vector<plat::testing::OpenBox> boxes = desk.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const plat::CellRect r = plat::testing::WindowCells(boxes[0].hwnd);
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen,
                      desk_ui::ScreenRegion(desk.Screen(), r.col, r.row, r.cols, r.rows), R"(
               TALVERO
│                                   │
│ DosMove of /a to /b failed! RC(5) │
│                                   │
│              [ OK ]               │
└───────────────────────────────────┘
)");
  desk.Key(VK_ENTER);
  EXPECT_EQ(Answer(), ULONG(MBID_OK));
}

}  // namespace
