// Failure reports and window titles at their buffer limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::TestDesktop;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;

using Reports = FailpointTest;

namespace {

// A frame with a title bar and a plain client, whose title the program's calls set.
HWND CreateTitledFrame(const char* pszTitle, HWND* phwndClient) {
  FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR, 0, 0};
  HWND hwndFrame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, pszTitle, 0, 0, 0, 0, 0, NULLHANDLE,
                                   HWND_TOP, 1, &fcd, nullptr);
  // Registering the class needs an anchor block, taken here from the frame, so the frame has to be
  // created first; the client then becomes its child under FID_CLIENT.
  WinRegisterClass(WinQueryAnchorBlock(hwndFrame), "TestClient", WinDefWindowProc, 0, 4);
  *phwndClient = WinCreateWindow(hwndFrame, "TestClient", nullptr, 0, 0, 0, 0, 0, NULLHANDLE,
                                 HWND_TOP, FID_CLIENT, nullptr, nullptr);
  return hwndFrame;
}

}  // namespace

TEST_F(Reports, ReportIsCutAt1023CharactersAndEachStartsOnANewLine) {
  // Two lengths that fit and two that don't: 1022 and 1023 arrive whole, 1024 and 1100 both arrive
  // as 1023.
  const size_t lengths[] = {1022, 1023, 1024, 1100};
  TestDesktop desk;
  desk.CaptureStderr();
  std::vector<std::string> shown;
  RunUi(
      desk,
      [&] {
        for (size_t cch : lengths) Msg("%s", std::string(cch, 'r').c_str());
      },
      [&](const std::string& text) { shown.push_back(text); });

  // Stops the test here if a report is missing, since the loop below indexes shown by position.
  ASSERT_EQ(shown.size(), 4u);
  std::string expectedErr;
  for (size_t i = 0; i < 4; i++) {
    size_t cchKept = std::min<size_t>(lengths[i], 1023);
    EXPECT_EQ(shown[i].size(), cchKept) << lengths[i];
    // The newline leads each report, so the expected output starts with one and has none at its
    // end.
    expectedErr += "\n" + std::string(cchKept, 'r');
  }
  EXPECT_EQ(desk.TakeStderr(), expectedErr);
  int cAlarms = 0;
  for (const auto& s : desk.Sounds())
    cAlarms += s.kind == plat::SoundRecord::Kind::Alarm && s.a == WA_WARNING;
  EXPECT_EQ(cAlarms, 4);
  auto boxes = desk.MessageBoxes();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Reports, ReportBoxIsCaptionedAndMovableWithOneButton) {
  TestDesktop desk;
  desk.CaptureStderr();
  plat::testing::OpenBox seen;
  desk.Start([] {
    Peer p;
    Msg("Thing RC(%X)", 0x1234);
    return 0;
  });
  ASSERT_TRUE(desk.WaitFor([&] { return !desk.MessageBoxes().empty(); }, kWaitMs));
  // The box is copied while it is still open, so its text, caption and style can be checked after
  // it is dismissed.
  seen = desk.MessageBoxes().back();
  desk.DismissMessageBox();
  int status = 0;
  ASSERT_TRUE(desk.Join(&status, kWaitMs));
  EXPECT_EQ(seen.text, "Thing RC(1234)");
  EXPECT_EQ(seen.caption, "TALVERO");
  EXPECT_EQ(seen.style, (ULONG)(MB_OK | MB_MOVEABLE));
  EXPECT_EQ(desk.TakeStderr(), "\nThing RC(1234)");
}

TEST_F(Reports, WithoutMemoryAReportOrTitleIsOnlyAOneSecondBeep) {
  TestDesktop desk;
  desk.CaptureStderr();
  std::string title;
  RunUi(desk, [&] {
    HWND hwndClient = NULLHANDLE;
    HWND hwndFrame = CreateTitledFrame("before", &hwndClient);
    // Armed only once both windows exist, so that the two failures fall to Msg and SetWindowTitle
    // and not to the setup.
    Arm("DosAllocMem", ERROR_NOT_ENOUGH_MEMORY, 2);
    Msg("lost");
    SetWindowTitle(hwndClient, "%s", "lost too");
    DisarmAll();
    char sz[64] = {0};
    WinQueryWindowText(hwndFrame, sizeof sz, sz);
    title = sz;
    WinDestroyWindow(hwndFrame);
  });
  EXPECT_EQ(title, "before");
  // Not even the leading newline of the lost report may be written.
  EXPECT_EQ(desk.TakeStderr(), "");
  int cBeeps = 0;
  // Any other kind of sound fails the test, including the warning alarm of a normal report; a beep
  // counts only if both its values are 1000.
  for (const auto& s : desk.Sounds()) {
    EXPECT_EQ(s.kind, plat::SoundRecord::Kind::Beep);
    cBeeps += s.a == 1000 && s.b == 1000;
  }
  EXPECT_EQ(cBeeps, 2);
}

TEST_F(Reports, TitleIsCutAt309Characters) {
  const size_t lengths[] = {308, 309, 310, 400};
  TestDesktop desk;
  std::vector<size_t> got;
  RunUi(desk, [&] {
    HWND hwndClient = NULLHANDLE;
    HWND hwndFrame = CreateTitledFrame("", &hwndClient);
    for (size_t cch : lengths) {
      // "T: " takes three characters, so cch - 3 letters make a title of exactly cch: 308 gives 3
      // + 305.
      SetWindowTitle(hwndClient, "%s: %s", "T", std::string(cch - 3, 't').c_str());
      // Larger than the longest title of 400, so a cut seen here can't come from the query's own
      // buffer.
      char sz[512] = {0};
      WinQueryWindowText(hwndFrame, sizeof sz, sz);
      got.push_back(strlen(sz));
    }
    WinDestroyWindow(hwndFrame);
  });
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(got[i], std::min<size_t>(lengths[i], 309)) << lengths[i];
}
