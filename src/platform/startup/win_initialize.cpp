// WinInitialize: the platform put together. The first call registers the built-in controls,
// then the window core makes the thread's anchor block (and starts the display for the first).
// This is the one file that knows both the core and the controls, so that neither calls the other
// by name; and since every program calls WinInitialize, it is what makes the linker keep the
// controls of the static library.
#include <mutex>

#include "controls/controls.h"
#include "core/initialize.h"
#include "pmapi.h"

HAB WinInitialize(ULONG flOptions) {
  static std::once_flag registered;
  std::call_once(registered, [] { plat::RegisterPlatformClasses(); });
  return plat::core::Initialize(flOptions);
}
