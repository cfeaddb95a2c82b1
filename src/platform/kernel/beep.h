// Where DosBeep's sound goes: the display registers its driver's beep (the kernel knows no
// display). Without a sink a beep is checked and dropped, as it is while no display runs.
#pragma once

#include "pmapi.h"

namespace plat::kernel {

using BeepSink = void (*)(ULONG freq, ULONG ms);
// Any thread; the sink is called on the thread that beeps.
void SetBeepSink(BeepSink sink);

}  // namespace plat::kernel
