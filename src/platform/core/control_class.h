// What a control is to the window core: a registered class, its private state on each of its
// windows, and the window's text. The controls include this; the program never does.
#pragma once

#include <memory>
#include <string>

#include "pmapi.h"

namespace plat {

// A control's private state, attached to its window and destroyed with it on the window's own
// thread, after WM_DESTROY.
struct ControlData {
  virtual ~ControlData() = default;
};
void SetControlData(HWND hwnd, std::unique_ptr<ControlData> data);
ControlData* GetControlData(HWND hwnd);
// The same and the window's style (QWL_STYLE) in one look at the window (0 when it is gone), for
// a procedure that reads both at every message.
ControlData* GetControlData(HWND hwnd, ULONG* style);
template <class T>
T* GetControl(HWND hwnd) {
  return dynamic_cast<T*>(GetControlData(hwnd));
}

// Answers a message that a class serves without its window's thread: one that touches no state of
// the window's control and nothing else that only the window's thread may touch (a record
// allocation, say). Runs on the sending thread; sets *handled to false for every other message,
// which then goes to the window's procedure on its own thread as usual.
using AnyThreadProc = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);

// Registers one of the platform's own classes (WC_FRAME, WC_CONTAINER, ...) for every thread of
// the process. Called once at start-up by each control (see RegisterPlatformClasses in
// controls/controls.h).
BOOL RegisterSystemClass(PCSZ pszClassName, PFNWP pfn, ULONG flStyle, ULONG cbWindowData,
                         AnyThreadProc anyThread = nullptr);

// A window's text, whole (the title of a frame, the contents of an edit field); empty for a
// window that is gone.
std::string WindowText(HWND hwnd);

}  // namespace plat
