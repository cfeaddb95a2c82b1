// The frame's keys. They reach the frame when the window with the focus does not use them (the
// default window procedure passes unused keys up to the parent). Every one of them has a form
// that every terminal delivers: Esc followed by a key arrives as Alt with that key, and Esc
// followed by a digit as F1..F10.
//
//   Alt+F4, Ctrl+W         close (WM_CLOSE to the client)
//   Ctrl+Q                 close every window, each as its own close request would
//   Alt+Space, F10         the system menu
//   F6, Alt+Esc            the next frame
//   F9                     the window list
//   F1                     the help window (controls/help/help.h)
#include "controls/frame/frame.h"

namespace plat::frame {

USHORT FrameKeyCommand(USHORT fs, USHORT vk, ULONG ch) {
  if (fs & (KC_KEYUP | KC_PASTED)) return 0;
  const bool alt = (fs & KC_ALT) != 0;
  const bool ctrl = (fs & KC_CTRL) != 0;
  const bool shift = (fs & KC_SHIFT) != 0;
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_F4:
        if (alt && !ctrl) return SC_CLOSE;
        break;
      case VK_SPACE:
        if (alt && !ctrl) return SC_SYSMENU;
        break;
      case VK_F6:
        if (!alt && !ctrl) return SC_NEXTFRAME;
        break;
      case VK_ESC:
        if (alt && !ctrl) return SC_NEXTFRAME;
        break;
      case VK_F10:
        if (!alt && !ctrl && !shift) return SC_SYSMENU;  // Shift+F10 is the context menu
        break;
      case VK_F9:
        if (!alt && !ctrl && !shift) return SC_TASKMANAGER;
        break;
      default:
        break;
    }
  }
  if (fs & KC_CHAR) {
    // Ctrl+W comes either as the letter with Ctrl or as the control character itself.
    if ((ctrl && !alt && (ch == 'w' || ch == 'W')) || (ch == 0x17 && !alt)) return SC_CLOSE;
    if ((ctrl && !alt && (ch == 'q' || ch == 'Q')) || (ch == 0x11 && !alt)) return kScCloseAll;
    if (alt && !ctrl && ch == ' ') return SC_SYSMENU;
  }
  return 0;
}

}  // namespace plat::frame
