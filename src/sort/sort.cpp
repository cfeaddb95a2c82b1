// The sort commands and their comparators.
#include "talvero.h"

void SortContainer(HWND hwndClient, ULONG ulSortType) {
  (void)hwndClient;
  (void)ulSortType;
}

SHORT EXPENTRY NameCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)prc1;
  (void)prc2;
  (void)pv;
  return 0;
}

SHORT EXPENTRY DateCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)prc1;
  (void)prc2;
  (void)pv;
  return 0;
}

SHORT EXPENTRY DirCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)prc1;
  (void)prc2;
  (void)pv;
  return 0;
}
