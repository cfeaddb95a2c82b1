// Failure reports, window titles and the full path of a record: the small services that every
// module of the program uses.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "talvero.h"

PINSTANCE InstanceOf(HWND hwndClient) { return (PINSTANCE)WinQueryWindowPtr(hwndClient, QWL_USER); }

PINSTANCE InstanceOfCnr(HWND hwndCnr) { return InstanceOf(WinQueryWindow(hwndCnr, QW_PARENT)); }

// The class name is read into 50 bytes cleared beforehand; a failed read or any other class
// (case counts) is no directory window.
HWND DirectoryClientOf(HWND hwndFrame) {
  CHAR szClass[50];
  HWND hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT);
  if (hwndClient == NULLHANDLE) return NULLHANDLE;
  memset(szClass, 0, sizeof szClass);
  if (WinQueryClassName(hwndClient, sizeof szClass, szClass) <= 0) return NULLHANDLE;
  return strcmp(szClass, WINDOW_CLASS_NAME) == 0 ? hwndClient : NULLHANDLE;
}

USHORT LastErrorOf(HAB hab) { return ERRORIDERROR(WinGetLastError(hab)); }

USHORT WindowErrorOf(HWND hwnd) { return LastErrorOf(WinQueryAnchorBlock(hwnd)); }

BOOL CopyText(PSZ szOut, ULONG cbOut, PCSZ szIn) {
  size_t cch = strlen(szIn);
  if (cbOut == 0 || cch >= cbOut) return FALSE;
  memcpy(szOut, szIn, cch + 1);
  return TRUE;
}

BOOL IsOpenableDir(PCNRITEM pci) {
  return pci != NULL && (pci->attrFile & FILE_DIRECTORY) != 0 && pci->szFileName[0] != '.';
}

// Formats into a fresh heap buffer of cb bytes; vsnprintf cuts the text at cb - 1 characters
// and always terminates it. NULL (after the one-second beep) when no memory can be had.
static PSZ FormatText(ULONG cb, PCSZ szFormat, va_list args) {
  PVOID pv = NULL;
  if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR || pv == NULL) {
    DosBeep(1000, 1000);
    return NULL;
  }
  PSZ psz = (PSZ)pv;
  vsnprintf(psz, cb, szFormat, args);
  psz[cb - 1] = '\0';
  return psz;
}

void Msg(PCSZ szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  PSZ pszText = FormatText(CB_MSGBUF, szFormat, args);
  va_end(args);
  if (pszText == NULL) return;

  fprintf(stderr, "\n%s", pszText);
  fflush(stderr);
  WinAlarm(HWND_DESKTOP, WA_WARNING);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, PROGRAM_TITLE, 1, MB_OK | MB_MOVEABLE);
  DosFreeMem(pszText);
}

void SetWindowTitle(HWND hwndClient, PCSZ szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  PSZ pszText = FormatText(CB_TITLEBUF, szFormat, args);
  va_end(args);
  if (pszText == NULL) return;

  WinSetWindowText(WinQueryWindow(hwndClient, QW_PARENT), pszText);
  DosFreeMem(pszText);
}

// What became of a record's path: complete, lacking the names above a record whose parent
// could not be had, or too long for the 261-byte buffer.
typedef enum { PATH_COMPLETE, PATH_PARTIAL, PATH_TOO_LONG } PATHRESULT;

// Appends the names from pci's top-level ancestor down to pci. When the path would not fit, the
// buffer may be left holding part of it, which the caller discards.
static PATHRESULT AppendRecordPath(PSZ szDirectory, HWND hwndCnr, PCNRITEM pci) {
  PCNRITEM pciParent = (PCNRITEM)PVOIDFROMMR(
      WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pci), MPFROM2SHORT(CMA_PARENT, CMA_ITEMORDER)));
  if (pciParent == (PCNRITEM)-1) {
    Msg("FullyQualify... CM_QUERYRECORD RC(%X)", WindowErrorOf(hwndCnr));
    return PATH_PARTIAL;  // this record and its ancestors add nothing; those below still do
  }
  PATHRESULT result = PATH_COMPLETE;
  if (pciParent != NULL) {
    result = AppendRecordPath(szDirectory, hwndCnr, pciParent);
    if (result == PATH_TOO_LONG) return result;
  }

  size_t cchHave = strlen(szDirectory);
  size_t cchName = strlen((PCSZ)pci->szFileName);
  if (cchHave + 1 + cchName > CCHMAXPATH) return PATH_TOO_LONG;
  szDirectory[cchHave] = '\\';
  memcpy(szDirectory + cchHave + 1, pci->szFileName, cchName + 1);
  return result;
}

// A path that would be longer than 260 characters is refused, never cut: a cut path names some
// other directory. The buffer is then left empty and the refusal is reported. A path that lacks
// the names above a failed parent query is left as it is, for the caller to judge.
BOOL FullyQualify(PSZ szDirectory, HWND hwndCnr, PCNRITEM pci) {
  PATHRESULT result = AppendRecordPath(szDirectory, hwndCnr, pci);
  if (result == PATH_TOO_LONG) {
    Msg("FullyQualify path longer than %d characters for %s", CCHMAXPATH, (PCSZ)pci->szFileName);
    szDirectory[0] = '\0';
  }
  return result == PATH_COMPLETE;
}
