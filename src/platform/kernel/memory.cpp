// DosAllocMem and DosFreeMem: the program's heap is the C heap. Blocks are not zero-filled.
#include <cstdlib>

#include "kernel/errors.h"
#include "pmapi.h"

using namespace plat::kernel;

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
  (void)flag;  // committed, readable and writable is the only kind of block there is
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosAllocMem", ERROR_NOT_ENOUGH_MEMORY, &rc)) return rc;
  if (!ppb || cb == 0) return ERROR_INVALID_PARAMETER;
  void* p = std::malloc(cb);
  if (!p) return ERROR_NOT_ENOUGH_MEMORY;
  *ppb = p;
  return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosFreeMem", ERROR_INVALID_PARAMETER, &rc)) return rc;
  if (!pb) return ERROR_INVALID_PARAMETER;
  std::free(pb);
  return NO_ERROR;
}
