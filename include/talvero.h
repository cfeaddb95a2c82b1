/*
 * talvero.h - the shared types, identifiers and public functions of Talvero, a directory browser
 * with one container window per directory tree.
 *
 * Threads: one user-interface thread runs the message loop and every window procedure; each
 * directory window has one population thread that fills its container. What they share is named
 * at each type below.
 */
#ifndef TALVERO_H
#define TALVERO_H

#include "pmapi.h"

/* ---------------------------------------------------------------- program identifiers */
#define PROGRAM_TITLE "TALVERO"
#define WINDOW_CLASS_NAME "TalveroSample"

#define ID_FRAME_RESOURCES 1
#define CNR_DIRECTORY 30

/* Posted by a population thread to its client as its last act; both parameters 0. */
#define UM_CONTAINER_FILLED WM_USER
/* Sent by a population thread to its own client: take one level of a shared fill (see
   InsertSharedRecs); mp1 is the SHARELEVEL. */
#define UM_SHARE_LEVEL (WM_USER + 1)

/* Context menu template and its items. */
#define ID_CONTEXT_MENU 1000
#define IDM_VIEW_SUB 1100
#define IDM_VIEW_ICON 1101
#define IDM_VIEW_NAME 1102
#define IDM_VIEW_TREE 1103
#define IDM_VIEW_DETAIL 1104
#define IDM_VIEW_TEXT 1105
#define IDM_SORT_SUB 1200
#define IDM_SORT_NAME 1201
#define IDM_SORT_DATE 1202
#define IDM_SORT_DIRORDER 1203
#define IDM_OTHERWIN_SUB 1300
#define IDM_OTHERWIN_FIRST 1301
#define IDM_OTHERWIN_LAST 1399
#define IDM_CREATE_NEWWIN 1400
#define IDM_ARRANGE 1500

#define OTHER_WINDOWS_MAX 99 /* IDM_OTHERWIN_FIRST .. IDM_OTHERWIN_LAST */

/* Buffer sizes. */
#define CB_PATH (CCHMAXPATH + 1) /* 261: every path and name buffer */
#define CB_CNRTITLE 280          /* longest view prefix (19) + 260 + terminator */
#define CB_MSGBUF 1024           /* Msg: 1023 characters and the terminator */
#define CB_TITLEBUF 310          /* SetWindowTitle: 309 characters and the terminator */
#define CB_SCANPATH 4096         /* the scan's search pattern: the longest path the host takes */
#define CB_FINDBUF 28600         /* 100 search entries of the longest size */
#define FIND_BATCH 100           /* entries asked for by a directory's first search call */
#define FILL_PAUSE_MS 5          /* pause after each directory or shared level */
#define THREAD_STACK 65536

/* ---------------------------------------------------------------- records */
/*
 * One directory entry as a container record. Allocated and freed by the container; the same
 * object may be held by several windows' containers. Written by FillInRecord before insertion;
 * afterwards only the user-interface thread writes it (emphasis marks, a rename), while
 * population threads read attrFile (never changed) and szFileName of records their own
 * container holds.
 */
typedef struct _CNRITEM {
  MINIRECORDCORE rc;
  CDATE date;
  CTIME time;
  ULONG cbFile;
  ULONG attrFile;
  LONG iDirPosition;
  BOOL fSelected;
  /* Guarded by the name lock once inserted: written on the user-interface thread through
     SetRecordName only; read by population threads through QueryRecordName only. The
     user-interface thread, its only writer, reads it directly. */
  UCHAR szFileName[CB_PATH];
} CNRITEM, *PCNRITEM;

/* ---------------------------------------------------------------- window state */
/*
 * The state of one directory window, in the client's window word QWL_USER. Owned and written by
 * the user-interface thread. The window's population thread reads szDirectory (set before the
 * thread starts, never changed) and fShutdown (set once, FALSE to TRUE, by the user-interface
 * thread); fShutdown is therefore only touched through QueryShutdown / SetShutdown, which make
 * it an atomic flag.
 */
typedef struct _INSTANCE {
  BOOL fShutdown;
  BOOL fContainerFilled;
  PCNRITEM pciSelected;
  BOOL fDirSelected;
  HWND hwndFrame[OTHER_WINDOWS_MAX];
  CHAR szCnrTitle[CB_CNRTITLE];
  CHAR szDirectory[CB_PATH];
  CHAR achWorkBuf[CB_PATH];
  /* The program renamed this directory or one above it (or the window was opened from a window
     so marked): szDirectory no longer names the directory whose records the window shows, and a
     path built from it could name another directory's entry. Renames here are refused. Set once,
     FALSE to TRUE, on the user-interface thread. */
  BOOL fDirRenamed;
} INSTANCE, *PINSTANCE;

static inline BOOL QueryShutdown(PINSTANCE pi) {
  return __atomic_load_n(&pi->fShutdown, __ATOMIC_ACQUIRE);
}
static inline void SetShutdown(PINSTANCE pi) {
  __atomic_store_n(&pi->fShutdown, (BOOL)TRUE, __ATOMIC_RELEASE);
}

/* Creation data of a directory client window: lives from CreateDirectoryWin to InitClient. */
typedef struct _WINCREATE {
  PSZ szDirectory;
  HWND hwndCnrShare;
  PCNRITEM pciParent;
} WINCREATE, *PWINCREATE;

/* Parameters of a population thread: made by CreateContainer, owned and freed by the thread. */
typedef struct _THREADPARMS {
  HWND hwndClient;
  HWND hwndCnrShare;
  PCNRITEM pciParent;
} THREADPARMS, *PTHREADPARMS;

/*
 * A growing list of records, kept by a population thread on the program's heap: the directories
 * a scan inserted into one directory's level, or that a shared fill took into one level (dot
 * names too: a walk tests each name when it takes the directory). Owned by the thread (or by the
 * one send that fills it).
 */
typedef struct _RECLIST {
  PCNRITEM* apci;
  ULONG cRecs;
  ULONG cMax;
  BOOL fOutOfMemory;
} RECLIST, *PRECLIST;

/* One level of a shared fill, handed to the user-interface thread with UM_SHARE_LEVEL. */
typedef struct _SHARELEVEL {
  HAB hab;               /* the population thread's anchor block, for error codes */
  HWND hwndCnrShare;     /* the source container */
  HWND hwndCnr;          /* the new window's container */
  PCNRITEM pciShrParent; /* source record whose children form the level */
  PCNRITEM pciParent;    /* record of the new container under which they go (NULL: top) */
  PRECLIST pDirs;        /* receives the directories that were inserted */
  BOOL fComplete;        /* TRUE when the whole level was inserted */
} SHARELEVEL, *PSHARELEVEL;

/* ---------------------------------------------------------------- shell (talvero.cpp) */
extern LONG iWinCount; /* directory windows alive; user-interface thread only */

int TalveroMain(int iArgc, char* szArg[]);
MRESULT EXPENTRY wpClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL wmControl(HWND hwndClient, USHORT usNotifyCode, MPARAM mp2);
void RecordSelected(HWND hwndClient, PNOTIFYRECORDENTER pnre);
void ContainerFilled(HWND hwndClient);
void UserWantsToClose(HWND hwndClient);
void FreeResources(HWND hwndClient);

/* ---------------------------------------------------------------- common (common.cpp) */
void Msg(PCSZ szFormat, ...) __attribute__((format(printf, 1, 2)));
void SetWindowTitle(HWND hwndClient, PCSZ szFormat, ...) __attribute__((format(printf, 2, 3)));
/* TRUE when the buffer holds the record's complete path; FALSE when a parent query failed (the
   path lacks names) or the path would pass 260 characters (the buffer is left empty). */
BOOL FullyQualify(PSZ szDirectory, HWND hwndCnr, PCNRITEM pci);
BOOL IsOpenableDir(PCNRITEM pci);
PINSTANCE InstanceOf(HWND hwndClient);  /* the window word QWL_USER; NULL when there is none */
PINSTANCE InstanceOfCnr(HWND hwndCnr);  /* the same, of the client that holds the container */
HWND DirectoryClientOf(HWND hwndFrame); /* its client of class WINDOW_CLASS_NAME, or NULLHANDLE */
USHORT LastErrorOf(HAB hab);            /* low 16 bits of WinGetLastError(hab) */
USHORT WindowErrorOf(HWND hwnd);        /* the same for the window's anchor block */
BOOL CopyText(PSZ szOut, ULONG cbOut, PCSZ szIn); /* FALSE (and nothing copied) if too long */

/* ---------------------------------------------------------------- windows (create.cpp) */
HWND CreateDirectoryWin(PSZ szDirectory, HWND hwndCnrShare, PCNRITEM pciParent);
BOOL InitClient(HWND hwndClient, PWINCREATE pwc);
HWND CreateContainer(HWND hwndClient, PSZ szDirectory, HWND hwndCnrShare, PCNRITEM pciParent);
BOOL SetContainerColumns(HWND hwndCnr);
void GetCurrentDirectory(PSZ pszDirectory);
void UseCmdLineDirectory(PSZ pszDirectoryOut, PCSZ szDirectoryIn);

/* ---------------------------------------------------------------- population (populate.cpp) */
BOOL FillInRecord(PCNRITEM pci, PCSZ szDirectory, PFILEFINDBUF3 pffb, LONG iDirPosition);
void PopulateContainer(PVOID pThreadParms);
void ProcessDirectory(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PCSZ szDirBase, PCSZ szDirectory);
BOOL InsertRecords(HAB hab, HWND hwndCnr, PCNRITEM pciParent, PCSZ szDirectory, PFILEFINDBUF3 pffb,
                   ULONG cFiles, PINT piDirPosition, PRECLIST pDirs);
/* szPath: a CB_SCANPATH buffer with the directory's path, left as it was; *pcTooLong counts the
   directories below whose paths were too long to read. */
void RecurseSubdirs(HAB hab, HWND hwndCnr, PSZ szPath, PRECLIST pDirs, PULONG pcTooLong);
void InsertSharedDir(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                     PCNRITEM pciParent);
BOOL InsertSharedRecs(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PCNRITEM pciShrParent,
                      PCNRITEM pciParent, PRECLIST pDirs);
void RecurseSharedDirs(HAB hab, HWND hwndCnrShare, HWND hwndCnr, PRECLIST pDirs);
void ShareLevel(PSHARELEVEL psl); /* UM_SHARE_LEVEL, on the user-interface thread */

/* ---------------------------------------------------------------- context menu (ctxtmenu.cpp) */
void CtxtmenuCreate(HWND hwndClient, PCNRITEM pciSelected);
void TailorMenu(HWND hwndCnr, HWND hwndMenu, PCNRITEM pciSelected);
void SetConditionalCascade(HWND hwndMenu, USHORT idSubMenu, USHORT idDefaultItem);
void CtxtmenuEnd(HWND hwndClient);
void TurnOffSelFlags(HWND hwndCnr);
void TurnOnSourceEmphasis(HWND hwndClient);
void TurnOffSourceEmphasis(HWND hwndClient);
LONG CountSelectedRecs(HWND hwndCnr, PCNRITEM pciUnderMouse);
void CtxtmenuCommand(HWND hwndClient, ULONG idCommand, ULONG ulCmdSrc);
void CtxtmenuSetView(HWND hwndClient, ULONG ulViewType);
USHORT GetDefaultId(HWND hwndClient, USHORT idSubMenu);
void NewWindows(HWND hwndClient, BOOL fAllSelected);
void NewWin(HWND hwndCnr, PSZ szBaseDir, PCNRITEM pci);
LONG AddOtherWindows(HWND hwndCnr, HWND hwndMenu);
BOOL AddOtherWinItem(HWND hwndClient, HWND hwndOtherFrame, HWND hwndOtherClient, HWND hwndSubMenu,
                     LONG idMenuItem);

/* ---------------------------------------------------------------- direct edit (edit.cpp) */
/* The name lock: a whole copy of szFileName (CB_PATH bytes), and a whole new name in its place. */
void QueryRecordName(PCNRITEM pci, PSZ szName);
void SetRecordName(PCNRITEM pci, PCSZ szName);
void EditBegin(HWND hwndClient, PCNREDITDATA pced);
void EditEnd(HWND hwndClient, PCNREDITDATA pced);
/* The drive a directory lies on: its letter when it begins with a letter and ":", else the
   current drive ("ren", ".", "\\x", a host path "/x"); 0 when the current drive is not known. */
UCHAR QueryDirectoryDrive(PCSZ szDirectory);
ULONG GetMaxNameSize(UCHAR chDrive);
BOOL RenameFile(HWND hwndCnr, PCNRITEM pci, PSZ szNewName);
void RefreshAllContainers(HWND hwndCnr, PCNRITEM pci);

/* ---------------------------------------------------------------- sorting (sort.cpp) */
void SortContainer(HWND hwndClient, ULONG ulSortType);
SHORT EXPENTRY NameCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv);
SHORT EXPENTRY DateCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv);
SHORT EXPENTRY DirCompare(PRECORDCORE prc1, PRECORDCORE prc2, PVOID pv);

#endif /* TALVERO_H */
