// Filling a directory window's container on its population thread: the disk scan of the
// window's directory tree, and the shared fill of a window opened on another window's record.
#include <string.h>

#include "talvero.h"

// ---------------------------------------------------------------- record lists

static void ListInit(PRECLIST pList) { memset(pList, 0, sizeof *pList); }

static void ListFree(PRECLIST pList) {
  if (pList->apci != NULL) DosFreeMem(pList->apci);
  ListInit(pList);
}

// FALSE when the list cannot grow; the record is then not kept and fOutOfMemory says so.
static BOOL ListAppend(PRECLIST pList, PCNRITEM pci) {
  if (pList->cRecs == pList->cMax) {
    ULONG cMax = pList->cMax == 0 ? 16 : pList->cMax * 2;
    PVOID pv = NULL;
    if (DosAllocMem(&pv, cMax * sizeof(PCNRITEM), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR ||
        pv == NULL) {
      pList->fOutOfMemory = TRUE;
      return FALSE;
    }
    if (pList->cRecs > 0) memcpy(pv, pList->apci, pList->cRecs * sizeof(PCNRITEM));
    if (pList->apci != NULL) DosFreeMem(pList->apci);
    pList->apci = (PCNRITEM*)pv;
    pList->cMax = cMax;
  }
  pList->apci[pList->cRecs++] = pci;
  return TRUE;
}

// ---------------------------------------------------------------- one record

BOOL FillInRecord(PCNRITEM pci, PCSZ szDirectory, PFILEFINDBUF3 pffb, LONG iDirPosition) {
  CHAR szFullName[CB_PATH];

  memset(pci->szFileName, 0, sizeof pci->szFileName);
  memcpy(pci->szFileName, pffb->achName, pffb->cchName);

  // A full name that would not fit 260 characters gets no icon lookup: the record is still
  // filled, with the question-mark pointer.
  HPOINTER hptr = NULLHANDLE;
  size_t cchDir = strlen(szDirectory);
  if (cchDir + 1 + pffb->cchName <= CCHMAXPATH) {
    memset(szFullName, 0, sizeof szFullName);
    memcpy(szFullName, szDirectory, cchDir);
    szFullName[cchDir] = '\\';
    memcpy(szFullName + cchDir + 1, pci->szFileName, pffb->cchName);
    hptr = WinLoadFileIcon(szFullName, FALSE);
  }
  if (hptr == NULLHANDLE) hptr = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);

  pci->date.day = (UCHAR)pffb->fdateLastWrite.day;
  pci->date.month = (UCHAR)pffb->fdateLastWrite.month;
  pci->date.year = (USHORT)(pffb->fdateLastWrite.year + 1980);
  pci->time.seconds = (UCHAR)(pffb->ftimeLastWrite.twosecs * 2);
  pci->time.minutes = (UCHAR)pffb->ftimeLastWrite.minutes;
  pci->time.hours = (UCHAR)pffb->ftimeLastWrite.hours;
  pci->cbFile = pffb->cbFile;
  pci->attrFile = pffb->attrFile;
  pci->iDirPosition = iDirPosition;
  pci->rc.pszIcon = (PSZ)pci->szFileName;
  pci->rc.hptrIcon = hptr;
  return TRUE;
}

// ---------------------------------------------------------------- the thread

void PopulateContainer(PVOID pThreadParms) {
  PTHREADPARMS ptp = (PTHREADPARMS)pThreadParms;
  HWND hwndClient = ptp->hwndClient;
  HWND hwndCnrShare = ptp->hwndCnrShare;
  PCNRITEM pciParent = ptp->pciParent;
  HMQ hmq = NULLHANDLE;

  PINSTANCE pi = InstanceOf(hwndClient);
  HAB hab = WinInitialize(0);
  if (hab == NULLHANDLE) {
    Msg("PopulateContainer WinInitialize failed!");
  } else {
    hmq = WinCreateMsgQueue(hab, 0);
  }

  if (hmq == NULLHANDLE) {
    Msg("PopulateContainer CreateMsgQueue failed! RC(%X)", LastErrorOf(hab));
  } else if (pi == NULL) {
    Msg("PopulateContainer cant get Inst data. RC(%X)", LastErrorOf(hab));
  } else {
    HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
    if (hwndCnrShare != NULLHANDLE && pciParent != NULL) {
      InsertSharedDir(hab, hwndCnrShare, hwndCnr, pciParent, NULL);
    } else {
      ProcessDirectory(hab, hwndCnr, NULL, pi->szDirectory, NULL);
    }
  }

  if (hmq != NULLHANDLE) WinDestroyMsgQueue(hmq);
  if (hab != NULLHANDLE) WinTerminate(hab);
  DosFreeMem(ptp);
  WinPostMsg(hwndClient, UM_CONTAINER_FILLED, MPVOID, MPVOID);
}

// ---------------------------------------------------------------- disk scan

static BOOL PatternFits(PCSZ szDirBase, PCSZ szDirectory) {
  size_t cch = strlen(szDirBase) + strlen("\\*.*");
  if (szDirectory != NULL) cch += 1 + strlen(szDirectory);
  return cch <= CCHMAXPATH;
}

void ProcessDirectory(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PCSZ szDirBase, PCSZ szDirectory) {
  PVOID pvFind = NULL;
  PVOID pvSpec = NULL;
  LONG iDirPosition = 0;
  RECLIST dirs;

  if (!PatternFits(szDirBase, szDirectory)) {
    Msg("ProcessDirectory path too long, not read: %s%s%s", szDirBase,
        szDirectory != NULL ? "\\" : "", szDirectory != NULL ? szDirectory : "");
    return;
  }
  DosAllocMem(&pvFind, CB_FINDBUF, PAG_READ | PAG_WRITE | PAG_COMMIT);
  DosAllocMem(&pvSpec, CB_PATH, PAG_READ | PAG_WRITE | PAG_COMMIT);
  if (pvFind == NULL || pvSpec == NULL) {
    Msg("ProcessDirectory Out of Memory!");
    if (pvFind != NULL) DosFreeMem(pvFind);
    if (pvSpec != NULL) DosFreeMem(pvSpec);
    return;
  }
  PFILEFINDBUF3 pffb = (PFILEFINDBUF3)pvFind;
  PSZ szFileSpec = (PSZ)pvSpec;
  HDIR hdir = HDIR_SYSTEM;
  ULONG ulMaxFiles = FIND_BATCH;
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  ListInit(&dirs);

  strcpy(szFileSpec, szDirBase);
  if (szDirectory != NULL) {
    strcat(szFileSpec, "\\");
    strcat(szFileSpec, szDirectory);
  }
  size_t cchDir = strlen(szFileSpec);
  strcat(szFileSpec, "\\*.*");

  APIRET rc =
      DosFindFirst(szFileSpec, &hdir, FILE_DIRECTORY, pffb, CB_FINDBUF, &ulMaxFiles, FIL_STANDARD);
  szFileSpec[cchDir] = '\0';

  if (pi != NULL && !QueryShutdown(pi)) {
    SetWindowTitle(WinQueryWindow(hwndCnr, QW_PARENT), "%s: Processing %s...", PROGRAM_TITLE,
                   szFileSpec);
  }

  while (rc == NO_ERROR) {
    if (pi != NULL && QueryShutdown(pi)) break;
    // A batch the container refused has been reported: the rest of this directory is not read.
    if (!InsertRecords(hab, hwndCnr, pciParent, szFileSpec, pffb, ulMaxFiles, &iDirPosition,
                       &dirs)) {
      break;
    }
    rc = DosFindNext(hdir, pffb, CB_FINDBUF, &ulMaxFiles);
  }
  DosFindClose(hdir);
  DosSleep(FILL_PAUSE_MS);

  if (dirs.fOutOfMemory) Msg("ProcessDirectory Out of Memory!");
  if (pi != NULL && !QueryShutdown(pi)) RecurseSubdirs(hab, hwndCnr, szFileSpec, &dirs);

  ListFree(&dirs);
  DosFreeMem(pvFind);
  DosFreeMem(pvSpec);
}

BOOL InsertRecords(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PCSZ szDirectory, PFILEFINDBUF3 pffb,
                   ULONG cFiles, PINT piDirPosition, PRECLIST pDirs) {
  // The search never delivers more than it was asked for, at most one batch.
  PCNRITEM apciBatch[FIND_BATCH];
  PCNRITEM apciDirs[FIND_BATCH];
  ULONG cDirs = 0;
  if (cFiles > FIND_BATCH) cFiles = FIND_BATCH;

  PCNRITEM pci = (PCNRITEM)PVOIDFROMMR(
      WinSendMsg(hwndCnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(CNRITEM) - sizeof(MINIRECORDCORE)),
                 MPFROMLONG(cFiles)));
  if (pci == NULL) {
    Msg("InsertRecords CM_ALLOCRECORD RC(%X)", LastErrorOf(hab));
    return FALSE;
  }

  // FillInRecord always fills the record (a name too long for an icon lookup gets the question
  // mark), so every record of the chain is inserted.
  PCNRITEM pciFirst = pci;
  ULONG cFilled = 0;
  PBYTE pbEntry = (PBYTE)pffb;
  for (ULONG i = 0; i < cFiles && pci != NULL; i++) {
    PFILEFINDBUF3 pEntry = (PFILEFINDBUF3)pbEntry;
    (*piDirPosition)++;
    FillInRecord(pci, szDirectory, pEntry, *piDirPosition);
    apciBatch[cFilled++] = pci;
    // Told apart now, while no container holds the record: once inserted, its name may be
    // renamed under this thread.
    if (IsOpenableDir(pci)) apciDirs[cDirs++] = pci;
    pci = (PCNRITEM)pci->rc.preccNextRecord;
    pbEntry += pEntry->oNextEntryOffset;
  }

  RECORDINSERT ri;
  memset(&ri, 0, sizeof ri);
  ri.cb = sizeof ri;
  ri.pRecordOrder = (PRECORDCORE)CMA_END;
  ri.pRecordParent = (PRECORDCORE)pciParent;
  ri.zOrder = CMA_TOP;
  ri.cRecordsInsert = cFilled;
  ri.fInvalidateRecord = TRUE;
  if (WinSendMsg(hwndCnr, CM_INSERTRECORD, MPFROMP(pciFirst), MPFROMP(&ri)) == 0) {
    Msg("InsertRecords CM_INSERTRECORD RC(%X)", LastErrorOf(hab));
    // The batch never reached the container: hand its records back.
    WinSendMsg(hwndCnr, CM_FREERECORD, MPFROMP(apciBatch), MPFROMLONG(cFilled));
    return FALSE;
  }

  // The walk below this directory goes over these records, so a sort of the container meanwhile
  // cannot make it skip a directory or read one twice.
  for (ULONG i = 0; i < cDirs; i++) ListAppend(pDirs, apciDirs[i]);
  return TRUE;
}

// The records of pDirs are the parents of the levels below: they carry the walk, no parent of
// theirs is needed.
void RecurseSubdirs(HAB hab, HWND hwndCnr, PCSZ szDirBase, PRECLIST pDirs) {
  CHAR szName[CB_PATH];
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  for (ULONG i = 0; i < pDirs->cRecs; i++) {
    if (pi != NULL && QueryShutdown(pi)) break;
    PCNRITEM pciNext = pDirs->apci[i];
    // The directory is read under the name it has now, old or new if a rename is under way; one
    // renamed to a dot name is no longer an openable directory.
    QueryRecordName(pciNext, szName);
    if (szName[0] == '.') continue;
    ProcessDirectory(hab, hwndCnr, pciNext, szDirBase, szName);
  }
}

// ---------------------------------------------------------------- shared fill

// The title of a level of the shared fill names the record whose children it takes, by a copy
// of its name made under the name lock (a rename may be rewriting it). The copy lives in this
// call only, not in the frames that the fill's recursion keeps.
static void SetLevelTitle(HWND hwndClient, PINSTANCE pi, PCNRITEM pciParent) {
  CHAR szName[CB_PATH] = "";
  if (pciParent != NULL) QueryRecordName(pciParent, szName);
  SetWindowTitle(hwndClient, "%s: Processing %s\\%s...", PROGRAM_TITLE, pi->szDirectory, szName);
}

void InsertSharedDir(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                     PCNRITEM pciParent) {
  HWND hwndClient = WinQueryWindow(hwndCnr, QW_PARENT);
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("InsertSharedDir cant get Inst Data RC(%X)", LastErrorOf(hab));
    return;
  }
  SetLevelTitle(hwndClient, pi, pciParent);

  RECLIST dirs;
  ListInit(&dirs);
  if (InsertSharedRecs(hab, hwndCnrShare, hwndCnr, pciShrParent, pciParent, &dirs) &&
      !QueryShutdown(pi)) {
    if (pciParent == NULL &&
        WinSendMsg(hwndCnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0)) == 0) {
      Msg("InsertSharedDir CM_INVALIDATERECORD RC(%X)", LastErrorOf(hab));
    }
    DosSleep(FILL_PAUSE_MS);
    RecurseSharedDirs(hab, hwndCnrShare, hwndCnr, &dirs);
  }
  ListFree(&dirs);
}

// The level is taken by the user-interface thread in one message (ShareLevel): the source
// container cannot be sorted, nor its window closed, between two of its records.
BOOL InsertSharedRecs(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                      PCNRITEM pciParent, PRECLIST pDirs) {
  SHARELEVEL sl;
  memset(&sl, 0, sizeof sl);
  sl.hab = hab;
  sl.hwndCnrShare = hwndCnrShare;
  sl.hwndCnr = hwndCnr;
  sl.pciShrParent = pciShrParent;
  sl.pciParent = pciParent;
  sl.pDirs = pDirs;
  WinSendMsg(WinQueryWindow(hwndCnr, QW_PARENT), UM_SHARE_LEVEL, MPFROMP(&sl), MPVOID);
  if (pDirs->fOutOfMemory) Msg("InsertSharedRecs Out of Memory!");
  return sl.fComplete;
}

// Each record of pDirs is a parent in both containers at once (shared records): the walk needs
// no parent of theirs.
void RecurseSharedDirs(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PRECLIST pDirs) {
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  for (ULONG i = 0; i < pDirs->cRecs; i++) {
    if (pi != NULL && QueryShutdown(pi)) break;
    PCNRITEM pciNext = pDirs->apci[i];
    InsertSharedDir(hab, hwndCnrShare, hwndCnr, pciNext, pciNext);
  }
}

// Error code of a failed container call made while serving a population thread's send: the
// platform may leave it with either thread's anchor block.
static USHORT ShareErrorOf(PSHARELEVEL psl) {
  USHORT usErr = WindowErrorOf(psl->hwndCnr);
  return usErr != 0 ? usErr : LastErrorOf(psl->hab);
}

void ShareLevel(PSHARELEVEL psl) {
  USHORT usWhatRec = psl->pciShrParent != NULL ? CMA_FIRSTCHILD : CMA_FIRST;
  PCNRITEM pciPrev = psl->pciShrParent;
  RECORDINSERT ri;

  memset(&ri, 0, sizeof ri);
  ri.cb = sizeof ri;
  ri.pRecordOrder = (PRECORDCORE)CMA_END;
  ri.pRecordParent = (PRECORDCORE)psl->pciParent;
  ri.zOrder = CMA_TOP;
  ri.cRecordsInsert = 1;
  ri.fInvalidateRecord = psl->pciParent != NULL;

  for (;;) {
    PCNRITEM pciNext =
        (PCNRITEM)PVOIDFROMMR(WinSendMsg(psl->hwndCnrShare, CM_QUERYRECORD, MPFROMP(pciPrev),
                                         MPFROM2SHORT(usWhatRec, CMA_ITEMORDER)));
    if (pciNext == (PCNRITEM)-1) {
      Msg("InsertSharedRecs CM_QUERYRECORD RC(%X)", ShareErrorOf(psl));
      return;
    }
    if (pciNext == NULL) {
      psl->fComplete = TRUE;
      return;
    }
    if (WinSendMsg(psl->hwndCnr, CM_INSERTRECORD, MPFROMP(pciNext), MPFROMP(&ri)) == 0) {
      Msg("InsertSharedRecs CM_INSERTRECORD for %s RC(%X)", (PCSZ)pciNext->szFileName,
          ShareErrorOf(psl));
      return;
    }
    if (IsOpenableDir(pciNext)) ListAppend(psl->pDirs, pciNext);
    usWhatRec = CMA_NEXT;
    pciPrev = pciNext;
  }
}
