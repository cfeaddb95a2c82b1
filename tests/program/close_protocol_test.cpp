// The close protocol as the client window procedure sees it: each message recorded as it came.
// The population thread's completion arrives posted (it is the thread's last act, and the
// window may go only after it), the container's notifications are sent by the user-interface
// thread, and a close request destroys a window at once or, while it fills, on the completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "support/desk_ui.h"
#include "support/message_log.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using test_support::Arrival;
using test_support::Came;

namespace {

// What the clients were told, recorded by the class procedure in front of wpClient. A client is
// named by the order of its creation ("w1", "w2"); the names are kept on the user-interface
// thread alone.
test_support::MessageLog g_told;
std::map<HWND, std::string> g_names;

MRESULT EXPENTRY RecordingClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) g_names[hwnd] = "w" + std::to_string(g_names.size() + 1);
  const test_support::How how = test_support::HowItCame(hwnd, msg, mp1, mp2);
  // A notification keeps its code, a command its id.
  const ULONG detail = msg == WM_CONTROL   ? SHORT2FROMMP(mp1)
                       : msg == WM_COMMAND ? SHORT1FROMMP(mp1)
                                           : 0;
  g_told.Add({g_names[hwnd], msg, how.came, how.from, detail});
  return wpClient(hwnd, msg, mp1, mp2);
}

// The program's start-up with the recording procedure as the client class's: its first
// directory window on dir, then the loop until the last window has gone.
struct Ui {
  HMQ hmq = NULLHANDLE;
};

void StartRecordingProgram(plat::testing::TestDesktop& desk, const std::string& dir, Ui* ui) {
  g_told.Clear();
  g_names.clear();
  HMQ* queue = &ui->hmq;
  desk.CaptureStderr();
  desk.Start([dir, queue] {
    iWinCount = 0;
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    *queue = hmq;
    test_support::RecordOwnQueue(hmq);
    WinRegisterClass(hab, WINDOW_CLASS_NAME, RecordingClient, CS_SIZEREDRAW, 4);
    std::string szDir = dir;
    if (CreateDirectoryWin(szDir.data(), NULLHANDLE, NULL) != NULLHANDLE)
      test_support::RecordingLoop(hab, hmq);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
}

constexpr std::initializer_list<ULONG> kProtocol = {WM_CREATE,  UM_CONTAINER_FILLED, WM_CLOSE,
                                                    WM_DESTROY, WM_CONTROL,          WM_COMMAND};

Arrival SentBy(HMQ hmq, const char* w, ULONG msg, ULONG detail = 0) {
  return {w, msg, Came::Sent, hmq, detail};
}
Arrival Posted(const char* w, ULONG msg) { return {w, msg, Came::Posted, NULLHANDLE}; }

HWND FrameTitled(plat::testing::TestDesktop& desk, const std::string& title) {
  for (const auto& tw : desk.TopLevelWindows()) {
    if (tw.title == title) return tw.hwnd;
  }
  return NULLHANDLE;
}

void PostCloseTo(HWND hwndFrame) {
  WinPostMsg(WinWindowFromID(hwndFrame, FID_CLIENT), WM_CLOSE, MPVOID, MPVOID);
}

using CloseProtocol = FailpointTest;

// A double click on a directory: the container's CN_ENTER and the command it leads to are sends
// of the user-interface thread, the new window's fill ends with a post, and a filled window
// goes at its first close.
TEST_F(CloseProtocol, FilledWindowsHearOfTheirFillByPostAndOfTheContainerBySends) {
  TempTree t;
  t.Files("sub", 2);
  const std::string dir = ProgramPath(t.root());
  plat::testing::TestDesktop desk;
  Ui ui;
  StartRecordingProgram(desk, dir, &ui);
  ASSERT_TRUE(desk.WaitFor([&] { return FrameTitled(desk, FilledTitle(dir)); }, kWaitMs));
  ASSERT_TRUE(desk.WaitIdle());
  const HWND first = FrameTitled(desk, FilledTitle(dir));

  int col = 0, row = 0;
  ASSERT_TRUE(desk_ui::FindOnScreen(desk.Screen(), U"sub", &col, &row)) << desk.ScreenText();
  desk.DoubleClick(col, row);
  const std::string subDir = dir + "\\sub";
  ASSERT_TRUE(desk.WaitFor([&] { return FrameTitled(desk, FilledTitle(subDir)); }, kWaitMs));
  const HWND second = FrameTitled(desk, FilledTitle(subDir));
  PostCloseTo(second);
  ASSERT_TRUE(desk.WaitFor([&] { return !WinIsWindow(NULLHANDLE, second); }, kWaitMs));
  PostCloseTo(first);
  int status = -1;
  ASSERT_TRUE(desk.Join(&status, kWaitMs));
  EXPECT_EQ(status, 0);

  EXPECT_TRUE(
      g_told.TakeAndMatch(kProtocol, {
                                         SentBy(ui.hmq, "w1", WM_CREATE),
                                         Posted("w1", UM_CONTAINER_FILLED),
                                         SentBy(ui.hmq, "w1", WM_CONTROL, CN_ENTER),
                                         SentBy(ui.hmq, "w1", WM_COMMAND, IDM_CREATE_NEWWIN),
                                         SentBy(ui.hmq, "w2", WM_CREATE),
                                         Posted("w2", UM_CONTAINER_FILLED),
                                         Posted("w2", WM_CLOSE),
                                         SentBy(ui.hmq, "w2", WM_DESTROY),
                                         Posted("w1", WM_CLOSE),
                                         SentBy(ui.hmq, "w1", WM_DESTROY),
                                     }));
  EXPECT_EQ(desk.TakeStderr(), "");
}

// Closed twice while it fills (the scan held in the report of a failed batch), a window stays
// until its thread's completion arrives, and goes on it.
TEST_F(CloseProtocol, AWindowClosedWhileFillingGoesOnTheFillsPostedCompletion) {
  TempTree t;
  for (int i = 0; i < 20; i++) t.Files("d" + std::to_string(i), 3);
  const std::string dir = ProgramPath(t.root());
  Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, 5);
  plat::testing::TestDesktop desk;
  Ui ui;
  StartRecordingProgram(desk, dir, &ui);
  ASSERT_TRUE(desk.WaitFor([&] { return !desk.MessageBoxes().empty(); }, kWaitMs));
  const std::vector<plat::testing::TopWindow> windows = desk.TopLevelWindows();
  const auto frame = std::find_if(windows.begin(), windows.end(), [](const auto& tw) {
    return tw.title.rfind("TALVERO: Processing", 0) == 0;
  });
  ASSERT_NE(frame, windows.end());
  PostCloseTo(frame->hwnd);
  PostCloseTo(frame->hwnd);
  ASSERT_TRUE(desk.WaitFor([&] { return FrameTitled(desk, "TALVERO: CLOSING..."); }, kWaitMs));
  desk.DismissMessageBox();
  int status = -1;
  ASSERT_TRUE(desk.Join(&status, kWaitMs));

  EXPECT_TRUE(g_told.TakeAndMatch(kProtocol, {
                                                 SentBy(ui.hmq, "w1", WM_CREATE),
                                                 Posted("w1", WM_CLOSE),
                                                 Posted("w1", WM_CLOSE),
                                                 Posted("w1", UM_CONTAINER_FILLED),
                                                 SentBy(ui.hmq, "w1", WM_DESTROY),
                                             }));
  EXPECT_EQ(desk.TakeStderr(), "\nInsertRecords CM_INSERTRECORD RC(1008)");
}

}  // namespace
