// Direct editing of a record's name: the rename on disk.
#include "talvero.h"

void EditBegin(HWND hwndClient, PCNREDITDATA pced) {
  (void)hwndClient;
  (void)pced;
}

void EditEnd(HWND hwndClient, PCNREDITDATA pced) {
  (void)hwndClient;
  (void)pced;
}

ULONG GetMaxNameSize(UCHAR chDrive) {
  (void)chDrive;
  return 12;
}

BOOL RenameFile(HWND hwndCnr, PCNRITEM pci, PSZ szNewName) {
  (void)hwndCnr;
  (void)pci;
  (void)szNewName;
  return FALSE;
}

void RefreshAllContainers(HWND hwndCnr, PCNRITEM pci) {
  (void)hwndCnr;
  (void)pci;
}
