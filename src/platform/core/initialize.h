// The window core's half of WinInitialize: the calling thread's anchor block, and the display
// started for the first one. The platform's start (startup/win_initialize.cpp) calls it once
// the built-in controls are registered.
#pragma once

#include "pmapi.h"

namespace plat::core {

// WinInitialize as the API gives it, without the controls' registration.
HAB Initialize(ULONG flOptions);

}  // namespace plat::core
