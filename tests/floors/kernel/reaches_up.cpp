// A kernel file that includes the window core: the floor check refuses it.
#include "core/core.h"
