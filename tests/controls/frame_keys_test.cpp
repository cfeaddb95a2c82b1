// The keys a frame answers to, in each form a terminal delivers them.
#include <gtest/gtest.h>

#include "controls/frame/frame.h"

namespace plat::frame {
namespace {

// Most commands are paired with near misses that must give 0, such as F4 without Alt or F10 with
// Shift, so a match that ignores a modifier fails here as surely as a missing key.
TEST(FrameKeys, EachKeyAndItsTerminalForm) {
  struct Case {
    const char* name;
    USHORT fs;
    USHORT vk;
    // Ctrl+W can come as 'w' with KC_CTRL or as the bare control character, 0x57 & 0x1F = 0x17,
    // without it; the same 0x17 marked KC_PASTED must not close the frame.
    ULONG ch;
    // 0 means the key is not a frame command.
    USHORT cmd;
  } cases[] = {
      {"Alt+F4", KC_VIRTUALKEY | KC_ALT, VK_F4, 0, SC_CLOSE},
      {"F4 alone", KC_VIRTUALKEY, VK_F4, 0, 0},
      {"Ctrl+W", KC_CHAR | KC_CTRL, 0, 'w', SC_CLOSE},
      {"Ctrl+Shift+W", KC_CHAR | KC_CTRL | KC_SHIFT, 0, 'W', SC_CLOSE},
      {"Ctrl+W as a control character", KC_CHAR, 0, 0x17, SC_CLOSE},
      {"w alone", KC_CHAR, 0, 'w', 0},
      {"Alt+W", KC_CHAR | KC_ALT, 0, 'w', 0},
      {"Alt+Space", KC_VIRTUALKEY | KC_ALT, VK_SPACE, 0, SC_SYSMENU},
      {"Alt+Space as a character", KC_CHAR | KC_ALT, 0, ' ', SC_SYSMENU},
      {"Space alone", KC_CHAR | KC_VIRTUALKEY, VK_SPACE, ' ', 0},
      {"F6", KC_VIRTUALKEY, VK_F6, 0, SC_NEXTFRAME},
      {"Alt+Esc", KC_VIRTUALKEY | KC_ALT, VK_ESC, 0, SC_NEXTFRAME},
      {"Esc alone", KC_VIRTUALKEY, VK_ESC, 0, 0},
      {"F9", KC_VIRTUALKEY, VK_F9, 0, SC_TASKMANAGER},
      {"F10", KC_VIRTUALKEY, VK_F10, 0, SC_SYSMENU},
      {"Shift+F10 is not the frame's", KC_VIRTUALKEY | KC_SHIFT, VK_F10, 0, 0},
      {"key release", KC_VIRTUALKEY | KC_ALT | KC_KEYUP, VK_F4, 0, 0},
      {"pasted text", KC_CHAR | KC_PASTED, 0, 0x17, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameKeyCommand(c.fs, c.vk, c.ch), c.cmd) << c.name;
}

}  // namespace
}  // namespace plat::frame
