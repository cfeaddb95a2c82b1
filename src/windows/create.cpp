// Creation of a directory window: the frame, the client with its INSTANCE, the container with
// its detail columns, the window's directory and the start of its population thread.
#include <stddef.h>
#include <string.h>

#include "talvero.h"

static PVOID AllocZeroed(ULONG cb) {
  PVOID pv = NULL;
  if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return NULL;
  if (pv != NULL) memset(pv, 0, cb);
  return pv;
}

// On this platform "/" separates the parts of a path as much as "\" does.
static BOOL IsSeparator(CHAR ch) { return ch == '\\' || ch == '/'; }

// A directory text fits the window's 261-byte buffer when it has at most 260 characters, or 261
// of which the last is the one trailing separator that UseCmdLineDirectory removes.
static BOOL DirectoryFits(PCSZ szDirectory) {
  size_t cch = strlen(szDirectory);
  return cch <= CCHMAXPATH || (cch == CCHMAXPATH + 1 && IsSeparator(szDirectory[cch - 1]));
}

HWND CreateDirectoryWin(PSZ szDirectory, HWND hwndCnrShare, PCNRITEM pciParent) {
  HWND hwndClient = NULLHANDLE;
  HWND hwndFrame = NULLHANDLE;
  FRAMECDATA fcdata;

  if (szDirectory != NULL && !DirectoryFits(szDirectory)) {
    Msg("CreateDirectoryWin directory name longer than %d characters: %s", CCHMAXPATH, szDirectory);
    return NULLHANDLE;
  }

  memset(&fcdata, 0, sizeof fcdata);
  fcdata.cb = sizeof fcdata;
  fcdata.flCreateFlags =
      FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;
  fcdata.hmodResources = 0;
  fcdata.idResources = ID_FRAME_RESOURCES;

  hwndFrame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, NULL, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                              (ULONG)(iWinCount + 1), &fcdata, NULL);
  if (hwndFrame == NULLHANDLE) return NULLHANDLE;

  // The WINCREATE lives for the client's creation only; it is freed here whatever became of
  // the client, so no path leaks it or frees it twice.
  PWINCREATE pwc = (PWINCREATE)AllocZeroed(sizeof(WINCREATE));
  if (pwc == NULL) {
    Msg("Out of memory in CreateContainer!");
  } else {
    pwc->szDirectory = szDirectory;
    pwc->hwndCnrShare = hwndCnrShare;
    pwc->pciParent = pciParent;
    hwndClient = WinCreateWindow(hwndFrame, WINDOW_CLASS_NAME, NULL, 0, 0, 0, 0, 0, NULLHANDLE,
                                 HWND_TOP, FID_CLIENT, pwc, NULL);
    DosFreeMem(pwc);
  }

  if (hwndClient == NULLHANDLE) {
    // A frame without a client is never shown nor used again.
    WinDestroyWindow(hwndFrame);
    return NULLHANDLE;
  }

  if (!WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE)) {
    Msg("hwndFrame WinSetWindowPos RC(%X)", WindowErrorOf(hwndClient));
    return NULLHANDLE;
  }
  return hwndFrame;
}

// Undoes what InitClient made before it refuses the window: the platform sends no WM_DESTROY
// to a refused client, so nothing else would release them.
static void ReleaseRefusedClient(HWND hwndClient, PINSTANCE pi) {
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  if (hwndCnr != NULLHANDLE) WinDestroyWindow(hwndCnr);
  WinSetWindowPtr(hwndClient, QWL_USER, NULL);
  DosFreeMem(pi);
}

BOOL InitClient(HWND hwndClient, PWINCREATE pwc) {
  PINSTANCE pi = (PINSTANCE)AllocZeroed(sizeof(INSTANCE));
  if (pi == NULL) {
    Msg("InitClient out of memory!");
    return FALSE;
  }
  if (!WinSetWindowPtr(hwndClient, QWL_USER, pi)) {
    Msg("InitClient WinSetWindowPtr RC(%X)", WindowErrorOf(hwndClient));
    DosFreeMem(pi);
    return FALSE;
  }
  if (pwc == NULL || CreateContainer(hwndClient, pwc->szDirectory, pwc->hwndCnrShare,
                                     pwc->pciParent) == NULLHANDLE) {
    ReleaseRefusedClient(hwndClient, pi);
    return FALSE;
  }
  CtxtmenuSetView(hwndClient, CV_TREE | CV_ICON);
  return TRUE;
}

HWND CreateContainer(HWND hwndClient, PSZ szDirectory, HWND hwndCnrShare, PCNRITEM pciParent) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("CreateContainer cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return NULLHANDLE;
  }

  HWND hwndCnr = WinCreateWindow(hwndClient, WC_CONTAINER, NULL,
                                 WS_VISIBLE | CCS_MINIRECORDCORE | CCS_EXTENDSEL, 0, 0, 0, 0,
                                 hwndClient, HWND_TOP, CNR_DIRECTORY, NULL, NULL);
  if (hwndCnr == NULLHANDLE) {
    Msg("Couldnt create container. RC(%X)", WindowErrorOf(hwndClient));
    return NULLHANDLE;
  }
  if (!SetContainerColumns(hwndCnr)) return NULLHANDLE;

  PTHREADPARMS ptp = (PTHREADPARMS)AllocZeroed(sizeof(THREADPARMS));
  if (ptp == NULL) {
    Msg("Out of Memory in CreateContainer!");
    return NULLHANDLE;
  }
  ptp->hwndClient = hwndClient;
  ptp->hwndCnrShare = hwndCnrShare;
  ptp->pciParent = pciParent;

  if (szDirectory == NULL) {
    GetCurrentDirectory(pi->szDirectory);
  } else {
    UseCmdLineDirectory(pi->szDirectory, szDirectory);
  }

  SetWindowTitle(hwndClient, "%s: Processing %s...", PROGRAM_TITLE, pi->szDirectory);

  TID tid = 0;
  if (DosCreateThread(&tid, PopulateContainer, ptp, CREATE_READY, THREAD_STACK) != NO_ERROR) {
    Msg("Cant start PopulateContainer thread!");
    // No thread will report, so the window reports its own (empty) fill and can be closed.
    DosFreeMem(ptp);
    WinPostMsg(hwndClient, UM_CONTAINER_FILLED, MPVOID, MPVOID);
  }
  return hwndCnr;
}

// The five detail columns: what each shows and how.
struct COLUMNDEF {
  PCSZ pszTitle;
  ULONG flData;
  ULONG offStruct;
};

static const COLUMNDEF acdColumns[] = {
    {"Icon", CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER,
     offsetof(CNRITEM, rc) + offsetof(MINIRECORDCORE, hptrIcon)},
    {"File Name", CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT,
     offsetof(CNRITEM, rc) + offsetof(MINIRECORDCORE, pszIcon)},
    {"File Size", CFA_ULONG | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT,
     offsetof(CNRITEM, cbFile)},
    {"Date", CFA_DATE | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT, offsetof(CNRITEM, date)},
    {"Time", CFA_TIME | CFA_HORZSEPARATOR | CFA_RIGHT, offsetof(CNRITEM, time)},
};
#define C_COLUMNS (sizeof acdColumns / sizeof acdColumns[0])
#define I_LAST_LEFT_COLUMN 1 /* "File Name" ends the left pane */

BOOL SetContainerColumns(HWND hwndCnr) {
  PFIELDINFO pfiFirst = (PFIELDINFO)PVOIDFROMMR(
      WinSendMsg(hwndCnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(C_COLUMNS), MPVOID));
  if (pfiFirst == NULL) {
    Msg("CM_ALLOCDETAILFIELDINFO failed. RC(%X)", WindowErrorOf(hwndCnr));
    return FALSE;
  }

  PFIELDINFO pfiLastLeft = NULL;
  PFIELDINFO pfi = pfiFirst;
  for (ULONG i = 0; i < C_COLUMNS && pfi != NULL; i++, pfi = pfi->pNextFieldInfo) {
    pfi->flData = acdColumns[i].flData;
    pfi->flTitle = CFA_FITITLEREADONLY | CFA_CENTER;
    pfi->pTitleData = (PVOID)acdColumns[i].pszTitle;
    pfi->offStruct = acdColumns[i].offStruct;
    if (i == I_LAST_LEFT_COLUMN) pfiLastLeft = pfi;
  }

  FIELDINFOINSERT fii;
  memset(&fii, 0, sizeof fii);
  fii.cb = sizeof fii;
  fii.pFieldInfoOrder = (PFIELDINFO)CMA_FIRST;
  fii.fInvalidateFieldInfo = TRUE;
  fii.cFieldInfoInsert = C_COLUMNS;
  if (WinSendMsg(hwndCnr, CM_INSERTDETAILFIELDINFO, MPFROMP(pfiFirst), MPFROMP(&fii)) == 0) {
    Msg("CM_INSERTDETAILFIELDINFO RC(%X)", WindowErrorOf(hwndCnr));
    return FALSE;
  }

  CNRINFO cnri;
  memset(&cnri, 0, sizeof cnri);
  cnri.cb = sizeof cnri;
  cnri.pFieldInfoLast = pfiLastLeft;
  cnri.xVertSplitbar = 150;
  if (WinSendMsg(hwndCnr, CM_SETCNRINFO, MPFROMP(&cnri),
                 MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR)) == 0) {
    Msg("SetContainerColumns CM_SETCNRINFO RC(%X)", WindowErrorOf(hwndCnr));
    return FALSE;
  }
  return TRUE;
}

static void RemoveTrailingBackslash(PSZ psz) {
  size_t cch = strlen(psz);
  if (cch > 0 && psz[cch - 1] == '\\') psz[cch - 1] = '\0';
}

// The kernel is told the true room behind the three-character prefix (258 bytes), so a current
// directory too long for it fails the query (reported, root used) instead of overrunning.
void GetCurrentDirectory(PSZ pszDirectory) {
  ULONG ulCurrDrive = 0;
  ULONG ulDrvMap = 0;
  ULONG cbDirPath = CB_PATH - 3;

  if (DosQueryCurrentDisk(&ulCurrDrive, &ulDrvMap) == NO_ERROR) {
    pszDirectory[0] = (CHAR)(64 + ulCurrDrive);
  } else {
    pszDirectory[0] = 'C';
  }
  pszDirectory[1] = ':';
  pszDirectory[2] = '\\';
  pszDirectory[3] = '\0';

  APIRET rc = DosQueryCurrentDir(0, (PBYTE)pszDirectory + 3, &cbDirPath);
  if (rc != NO_ERROR) pszDirectory[3] = '\0';
  pszDirectory[CB_PATH - 1] = '\0';
  RemoveTrailingBackslash(pszDirectory);
  if (rc != NO_ERROR) Msg("DosQueryCurrentDir RC(%X). Using Root Directory.", (unsigned)rc);
}

// One trailing separator goes, "\" or "/" ("talvero /tmp/x/" shows /tmp/x, and its new windows
// /tmp/x\sub). CreateDirectoryWin has refused texts that do not fit, so the copy is never cut in
// practice; it is bounded all the same.
void UseCmdLineDirectory(PSZ pszDirectoryOut, PCSZ szDirectoryIn) {
  size_t cch = strlen(szDirectoryIn);
  if (cch > 0 && IsSeparator(szDirectoryIn[cch - 1])) cch--;
  if (cch > CB_PATH - 1) cch = CB_PATH - 1;
  memcpy(pszDirectoryOut, szDirectoryIn, cch);
  pszDirectoryOut[cch] = '\0';
}
