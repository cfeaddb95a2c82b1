// The sort commands and their comparators. The container sorts stably, so records that compare
// equal keep the order they had; every order is ascending.
#include <string.h>

#include "talvero.h"

void SortContainer(HWND hwndClient, ULONG ulSortType) {
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  PFNCNRSORT pfnCompare = NULL;
  switch (ulSortType) {
    case IDM_SORT_NAME:
      pfnCompare = NameCompare;
      break;
    case IDM_SORT_DATE:
      pfnCompare = DateCompare;
      break;
    case IDM_SORT_DIRORDER:
      pfnCompare = DirCompare;
      break;
    default:
      return;
  }
  WinSendMsg(hwndCnr, CM_SORTRECORD, MPFROMP((PVOID)pfnCompare), MPVOID);
}

// -1, 0 or 1 by the sign of a comparison result.
static SHORT SignOf(LONG lDiff) { return (SHORT)(lDiff < 0 ? -1 : lDiff > 0 ? 1 : 0); }

// The comparators run on the user-interface thread, which alone writes record names, so they
// read szFileName without the name lock.
SHORT EXPENTRY NameCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)pv;
  // strcmp compares the bytes as unsigned characters, up to the first terminator.
  return SignOf(strcmp((PCSZ)((PCNRITEM)prc1)->szFileName, (PCSZ)((PCNRITEM)prc2)->szFileName));
}

// Puts the digits of ulValue into cchDigits characters, padded with leading zeros.
static void PutDigits(PSZ psz, ULONG cchDigits, ULONG ulValue) {
  for (ULONG i = cchDigits; i > 0; i--) {
    psz[i - 1] = (CHAR)('0' + ulValue % 10);
    ulValue /= 10;
  }
}

// The date as "%04u%02u%02u" writes it (year, month, day) into 9 bytes: the same text for every
// date a record carries (years 1980 to 2107, months and days below 100), without the cost of a
// formatted print in every comparison of a sort.
static void DateText(PCDATE pdate, PSZ szDate) {
  PutDigits(szDate, 4, pdate->year);
  PutDigits(szDate + 4, 2, pdate->month);
  PutDigits(szDate + 6, 2, pdate->day);
  szDate[8] = '\0';
}

static LONG SecondOfDay(PCTIME ptime) {
  return (LONG)ptime->hours * 3600 + (LONG)ptime->minutes * 60 + (LONG)ptime->seconds;
}

SHORT EXPENTRY DateCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)pv;
  PCNRITEM pci1 = (PCNRITEM)prc1;
  PCNRITEM pci2 = (PCNRITEM)prc2;
  CHAR szDate1[9];
  CHAR szDate2[9];

  DateText(&pci1->date, szDate1);
  DateText(&pci2->date, szDate2);
  SHORT iResult = SignOf(strcmp(szDate1, szDate2));
  if (iResult == 0) {
    LONG iSecs1 = SecondOfDay(&pci1->time);
    LONG iSecs2 = SecondOfDay(&pci2->time);
    iResult = SignOf(iSecs1 - iSecs2);
  }
  return iResult;
}

SHORT EXPENTRY DirCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv) {
  (void)pv;
  LONG iPos1 = ((PCNRITEM)prc1)->iDirPosition;
  LONG iPos2 = ((PCNRITEM)prc2)->iDirPosition;
  // Positions count up from 0, so their difference cannot overflow.
  return SignOf(iPos1 - iPos2);
}
