// DosBeep is sounded by the display, which the headless display records.
#include <gtest/gtest.h>

#include "test_desktop.h"

namespace {

// DosBeep runs inside the started program, and its return code comes out through Join as the
// program's status. The recorded sounds are read only after that, and one must be a beep carrying
// 1000 and 100 unchanged.
TEST(Sound, BeepReachesTheDisplay) {
  plat::testing::TestDesktop desk;
  desk.Start([] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    const APIRET rc = DosBeep(1000, 100);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return static_cast<int>(rc);
  });
  int status = -1;
  ASSERT_TRUE(desk.Join(&status));
  EXPECT_EQ(status, static_cast<int>(NO_ERROR));
  bool heard = false;
  for (const plat::SoundRecord& s : desk.Sounds()) {
    heard |= s.kind == plat::SoundRecord::Kind::Beep && s.a == 1000 && s.b == 100;
  }
  EXPECT_TRUE(heard);
}

}  // namespace
