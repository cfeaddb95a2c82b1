// Filling a directory window's container on its population thread: the disk scan of the
// window's directory tree, and the shared fill of a window opened on another window's record.
#include <stdio.h>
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

// ---------------------------------------------------------------- the walks' levels

// The levels of a walk not yet done, from the walk's top down to the level being walked: each
// one's directories and the next of them to take. Both walks keep them on the program's heap
// instead of in recursive calls, so that a tree as deep as the scan's longest path (some 2,000
// levels of one-character names) takes no more of the thread's stack than a flat one.
typedef struct _WALKLEVEL {
  RECLIST dirs;  /* the directories of the level's records, in the order they were inserted */
  ULONG iNext;   /* the next of them to take */
  ULONG cchPath; /* disk scan: length of the level's directory path in the scan's buffer */
} WALKLEVEL, *PWALKLEVEL;

typedef struct _WALK {
  PWALKLEVEL alevels;
  ULONG cLevels;
  ULONG cMax;
} WALK, *PWALK;

static void WalkInit(PWALK pWalk) { memset(pWalk, 0, sizeof *pWalk); }

static void WalkPop(PWALK pWalk) { ListFree(&pWalk->alevels[--pWalk->cLevels].dirs); }

static void WalkFree(PWALK pWalk) {
  while (pWalk->cLevels > 0) WalkPop(pWalk);
  if (pWalk->alevels != NULL) DosFreeMem(pWalk->alevels);
  WalkInit(pWalk);
}

// Takes over the list (pDirs is left empty) as the walk's new last level. FALSE when the walk
// cannot grow: the list is then freed and its directories are not walked.
static BOOL WalkPush(PWALK pWalk, PRECLIST pDirs, ULONG cchPath) {
  if (pWalk->cLevels == pWalk->cMax) {
    ULONG cMax = pWalk->cMax == 0 ? 16 : pWalk->cMax * 2;
    PVOID pv = NULL;
    if (DosAllocMem(&pv, cMax * sizeof(WALKLEVEL), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR ||
        pv == NULL) {
      ListFree(pDirs);
      return FALSE;
    }
    if (pWalk->cLevels > 0) memcpy(pv, pWalk->alevels, pWalk->cLevels * sizeof(WALKLEVEL));
    if (pWalk->alevels != NULL) DosFreeMem(pWalk->alevels);
    pWalk->alevels = (PWALKLEVEL)pv;
    pWalk->cMax = cMax;
  }
  PWALKLEVEL pLevel = &pWalk->alevels[pWalk->cLevels++];
  pLevel->dirs = *pDirs;
  pLevel->iNext = 0;
  pLevel->cchPath = cchPath;
  ListInit(pDirs);
  return TRUE;
}

// The openable-directory test as a walk takes a directory: on the name the record has now,
// copied under the name lock into szName (CB_PATH bytes), since a rename may be rewriting it.
// A directory renamed to a dot name since its level was inserted is no longer walked, one
// renamed from a dot name now is. attrFile never changes once the record is filled.
static BOOL IsOpenableNow(PCNRITEM pci, PSZ szName) {
  QueryRecordName(pci, szName);
  return (pci->attrFile & FILE_DIRECTORY) != 0 && szName[0] != '.';
}

// ---------------------------------------------------------------- one record

BOOL FillInRecord(PCNRITEM pci, PCSZ szDirectory, PFILEFINDBUF3 pffb, LONG iDirPosition) {
  CHAR szFullName[CB_SCANPATH];

  memset(pci->szFileName, 0, sizeof pci->szFileName);
  memcpy(pci->szFileName, pffb->achName, pffb->cchName);

  // The full name has room for the longest path the scan reads; one longer still (a name that
  // lengthens the deepest directory's path past it) gets no icon lookup: the record is still
  // filled, with the question-mark pointer.
  HPOINTER hptr = NULLHANDLE;
  size_t cchDir = strlen(szDirectory);
  if (cchDir + 1 + pffb->cchName < sizeof szFullName) {
    memcpy(szFullName, szDirectory, cchDir);
    szFullName[cchDir] = '\\';
    memcpy(szFullName + cchDir + 1, pci->szFileName, pffb->cchName);
    szFullName[cchDir + 1 + pffb->cchName] = '\0';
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

#define SEARCH_ALL "\\*.*"

// Whether the search pattern of the directory cchDir characters long, or of its subdirectory
// szName when that is given, fits the scan's path buffer.
static BOOL PatternFits(size_t cchDir, PCSZ szName) {
  size_t cch = cchDir + strlen(SEARCH_ALL);
  if (szName != NULL) cch += 1 + strlen(szName);
  return cch < CB_SCANPATH;
}

// A directory too deep to be read: its full path goes to standard error as the report's echo
// would, whole, and the scan counts it for the one message box it shows at its end. A tree with
// many such directories thus holds the scan in no box while it runs.
static void NoteTooLong(PCSZ szDir, PCSZ szName, PULONG pcTooLong) {
  fprintf(stderr, "\nProcessDirectory path too long, not read: %s%s%s", szDir,
          szName != NULL ? "\\" : "", szName != NULL ? szName : "");
  fflush(stderr);
  (*pcTooLong)++;
}

// Lists one directory whose full path szPath holds (in a buffer of CB_SCANPATH bytes, the
// pattern fitting it): its entries go below pciParent, its directories into pDirs. szPath is left
// as it was.
static void ListDirectory(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PSZ szPath, PRECLIST pDirs) {
  PVOID pvFind = NULL;
  LONG iDirPosition = 0;

  DosAllocMem(&pvFind, CB_FINDBUF, PAG_READ | PAG_WRITE | PAG_COMMIT);
  if (pvFind == NULL) {
    Msg("ProcessDirectory Out of Memory!");
    return;
  }
  PFILEFINDBUF3 pffb = (PFILEFINDBUF3)pvFind;
  HDIR hdir = HDIR_SYSTEM;
  ULONG ulMaxFiles = FIND_BATCH;
  PINSTANCE pi = InstanceOfCnr(hwndCnr);

  size_t cchDir = strlen(szPath);
  strcpy(szPath + cchDir, SEARCH_ALL);
  APIRET rc =
      DosFindFirst(szPath, &hdir, FILE_DIRECTORY, pffb, CB_FINDBUF, &ulMaxFiles, FIL_STANDARD);
  szPath[cchDir] = '\0';

  if (pi != NULL && !QueryShutdown(pi)) {
    SetWindowTitle(WinQueryWindow(hwndCnr, QW_PARENT), "%s: Processing %s...", PROGRAM_TITLE,
                   szPath);
  }

  while (rc == NO_ERROR) {
    if (pi != NULL && QueryShutdown(pi)) break;
    // A batch the container refused has been reported: the rest of this directory is not read.
    if (!InsertRecords(hab, hwndCnr, pciParent, szPath, pffb, ulMaxFiles, &iDirPosition, pDirs)) {
      break;
    }
    rc = DosFindNext(hdir, pffb, CB_FINDBUF, &ulMaxFiles);
  }
  DosFindClose(hdir);
  DosSleep(FILL_PAUSE_MS);

  if (pDirs->fOutOfMemory) Msg("ProcessDirectory Out of Memory!");
  // The search buffer is not held while the directories below are read.
  DosFreeMem(pvFind);
}

void ProcessDirectory(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PCSZ szDirBase, PCSZ szDirectory) {
  PVOID pvPath = NULL;
  ULONG cTooLong = 0;

  DosAllocMem(&pvPath, CB_SCANPATH, PAG_READ | PAG_WRITE | PAG_COMMIT);
  if (pvPath == NULL) {
    Msg("ProcessDirectory Out of Memory!");
    return;
  }
  PSZ szPath = (PSZ)pvPath;
  PINSTANCE pi = InstanceOfCnr(hwndCnr);

  if (!PatternFits(strlen(szDirBase), szDirectory)) {
    NoteTooLong(szDirBase, szDirectory, &cTooLong);
  } else {
    RECLIST dirs;
    ListInit(&dirs);
    strcpy(szPath, szDirBase);
    if (szDirectory != NULL) {
      strcat(szPath, "\\");
      strcat(szPath, szDirectory);
    }
    ListDirectory(hab, hwndCnr, pciParent, szPath, &dirs);
    if (pi != NULL && !QueryShutdown(pi)) RecurseSubdirs(hab, hwndCnr, szPath, &dirs, &cTooLong);
    ListFree(&dirs);
  }

  if (cTooLong > 0) {
    Msg("ProcessDirectory %u path%s too long, not read (standard error names %s)", cTooLong,
        cTooLong == 1 ? "" : "s", cTooLong == 1 ? "it" : "them");
  }
  DosFreeMem(pvPath);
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
    // Every directory, dot names too: the walk tests the name when it takes the directory.
    if ((pci->attrFile & FILE_DIRECTORY) != 0) apciDirs[cDirs++] = pci;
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

// Walks the tree below the directory whose path szPath holds, depth first: each openable
// directory among pDirs is listed whole, then the tree below it, before its next sibling. The
// records of the lists are the parents of the levels below: no parent of theirs is needed.
void RecurseSubdirs(HAB hab, HWND hwndCnr, PSZ szPath, PRECLIST pDirs, PULONG pcTooLong) {
  CHAR szName[CB_PATH];
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  ULONG cchBase = (ULONG)strlen(szPath);
  WALK walk;

  WalkInit(&walk);
  if (!WalkPush(&walk, pDirs, cchBase)) {
    Msg("ProcessDirectory Out of Memory!");
    return;
  }
  while (walk.cLevels > 0) {
    if (pi != NULL && QueryShutdown(pi)) break;
    PWALKLEVEL pLevel = &walk.alevels[walk.cLevels - 1];
    if (pLevel->iNext == pLevel->dirs.cRecs) {
      WalkPop(&walk);
      continue;
    }
    PCNRITEM pciNext = pLevel->dirs.apci[pLevel->iNext++];
    ULONG cchDir = pLevel->cchPath;
    szPath[cchDir] = '\0';
    // The directory is read under the name it has now, old or new if a rename is under way.
    if (!IsOpenableNow(pciNext, szName)) continue;
    if (!PatternFits(cchDir, szName)) {
      NoteTooLong(szPath, szName, pcTooLong);
      continue;
    }
    szPath[cchDir] = '\\';
    strcpy(szPath + cchDir + 1, szName);

    RECLIST dirs;
    ListInit(&dirs);
    ListDirectory(hab, hwndCnr, pciNext, szPath, &dirs);
    if (!WalkPush(&walk, &dirs, (ULONG)strlen(szPath))) Msg("ProcessDirectory Out of Memory!");
  }
  WalkFree(&walk);
  szPath[cchBase] = '\0';
}

// ---------------------------------------------------------------- shared fill

// The title of a level of the shared fill names the record whose children it takes, by a copy
// of its name made under the name lock (a rename may be rewriting it).
static void SetLevelTitle(HWND hwndClient, PINSTANCE pi, PCNRITEM pciParent) {
  CHAR szName[CB_PATH] = "";
  if (pciParent != NULL) QueryRecordName(pciParent, szName);
  SetWindowTitle(hwndClient, "%s: Processing %s\\%s...", PROGRAM_TITLE, pi->szDirectory, szName);
}

// One level of the shared fill: its title, its records, at the top their drawing, and the
// pause. TRUE when the walk goes on below the level, whose directories are then in pDirs.
static BOOL ShareDir(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                     PCNRITEM pciParent, PRECLIST pDirs) {
  HWND hwndClient = WinQueryWindow(hwndCnr, QW_PARENT);
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("InsertSharedDir cant get Inst Data RC(%X)", LastErrorOf(hab));
    return FALSE;
  }
  SetLevelTitle(hwndClient, pi, pciParent);

  if (!InsertSharedRecs(hab, hwndCnrShare, hwndCnr, pciShrParent, pciParent, pDirs) ||
      QueryShutdown(pi)) {
    return FALSE;
  }
  if (pciParent == NULL &&
      WinSendMsg(hwndCnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0)) == 0) {
    Msg("InsertSharedDir CM_INVALIDATERECORD RC(%X)", LastErrorOf(hab));
  }
  DosSleep(FILL_PAUSE_MS);
  return TRUE;
}

void InsertSharedDir(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                     PCNRITEM pciParent) {
  RECLIST dirs;
  ListInit(&dirs);
  if (ShareDir(hab, hwndCnrShare, hwndCnr, pciShrParent, pciParent, &dirs)) {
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

// Walks the levels below the one whose directories pDirs holds, depth first, in the order the
// levels were inserted. Each record of the lists is a parent in both containers at once (shared
// records): the walk needs no parent of theirs.
void RecurseSharedDirs(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PRECLIST pDirs) {
  CHAR szName[CB_PATH];
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  WALK walk;

  WalkInit(&walk);
  if (!WalkPush(&walk, pDirs, 0)) {
    Msg("InsertSharedRecs Out of Memory!");
    return;
  }
  while (walk.cLevels > 0) {
    if (pi != NULL && QueryShutdown(pi)) break;
    PWALKLEVEL pLevel = &walk.alevels[walk.cLevels - 1];
    if (pLevel->iNext == pLevel->dirs.cRecs) {
      WalkPop(&walk);
      continue;
    }
    PCNRITEM pciNext = pLevel->dirs.apci[pLevel->iNext++];
    if (!IsOpenableNow(pciNext, szName)) continue;

    RECLIST dirs;
    ListInit(&dirs);
    if (!ShareDir(hab, hwndCnrShare, hwndCnr, pciNext, pciNext, &dirs)) {
      ListFree(&dirs);
    } else if (!WalkPush(&walk, &dirs, 0)) {
      Msg("InsertSharedRecs Out of Memory!");
    }
  }
  WalkFree(&walk);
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
    // Every directory, dot names too: the walk tests the name when it takes the directory.
    if ((pciNext->attrFile & FILE_DIRECTORY) != 0) ListAppend(psl->pDirs, pciNext);
    usWhatRec = CMA_NEXT;
    pciPrev = pciNext;
  }
}
