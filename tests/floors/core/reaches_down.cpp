// A core file that includes the kernel, the API, the values and a header beside it: all allowed.
#include "beside.h"
#include "desk_values.h"
#include "kernel/paths.h"
#include "pmapi.h"
