// A window as the core keeps it, and its class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/control_class.h"
#include "core/hints.h"
#include "internal/surface_box.h"
#include "pmapi.h"

namespace plat::core {

class Queue;

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  // The messages the class answers on whatever thread sends them (see AnyThreadProc); null for
  // none.
  AnyThreadProc anyThread = nullptr;
  ULONG style = 0;
  ULONG cbData = 0;
  bool system = false;
};

// The class registered under this name (a copy), or false.
bool LookupClass(PCSZ name, WindowClass* out);

struct Window {
  HWND hwnd = NULLHANDLE;
  std::shared_ptr<Queue> queue;  // the owning thread's queue; fixed at creation
  PFNWP proc = nullptr;
  // The class's answers on any thread, fixed at creation like `proc` (a window keeps its class's
  // procedure for life: there is no subclassing).
  AnyThreadProc anyThread = nullptr;
  std::string className;
  ULONG classStyle = 0;
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  std::vector<HWND> children;  // bottom of the z-order first
  ULONG style = 0;
  USHORT id = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // pixels, relative to the parent's lower-left corner
  std::string text;
  uintptr_t user = 0;        // QWL_USER
  std::vector<ULONG> words;  // window-data slots after QWL_USER, 4 bytes each
  std::shared_ptr<SurfaceBox> surface;
  std::unique_ptr<ControlData> control;  // the pointer under the desktop lock; the object is the
                                         // window thread's
  bool overlay = false;
  uint64_t overlaySeq = 0;    // overlays shown later are drawn above
  bool borrowsFocus = false;  // takes the focus only on loan (a message box): see focus.cpp
  bool destroying = false;    // WM_DESTROY has been or is being sent
  hints::HintSet hints;       // shown instead of the class's (core/hints.h); static storage
  std::string hintNote;       // shown at the start of the hint row with them
};

}  // namespace plat::core
