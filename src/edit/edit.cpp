// Direct editing of a record's name: the edit field's limit when an edit begins, the rename on
// disk when it ends, and the new name seen in every directory window that shows the record.
// Everything here runs on the user-interface thread, inside the client window procedure.
#include <stddef.h>
#include <string.h>
#include <strings.h>

#include <mutex>

#include "talvero.h"

#define CCH_FAT_NAME 12 /* eight, the dot, three */
#define CB_FSQ_BUF 100

// ---------------------------------------------------------------- the name lock

// Guards szFileName of every record a container holds: population threads copy names while a
// rename on the user-interface thread may rewrite one, and each sees a whole name, old or new.
// Held only for the copy, never across a call that could wait for another thread.
static std::mutex mtxRecordNames;

// Both copy with calls of the string library (not copies of a fixed size, which the compiler
// would do inline), so that ThreadSanitizer sees every access to a name.
void QueryRecordName(PCNRITEM pci, PSZ szName) {
  std::lock_guard<std::mutex> lock(mtxRecordNames);
  strcpy(szName, (PCSZ)pci->szFileName);
}

// The name is at most 260 characters (the callers see to it); every byte behind its terminator
// is zero, as FillInRecord leaves a record.
void SetRecordName(PCNRITEM pci, PCSZ szName) {
  std::lock_guard<std::mutex> lock(mtxRecordNames);
  size_t cch = strnlen(szName, sizeof pci->szFileName - 1);
  memcpy(pci->szFileName, szName, cch);
  memset(pci->szFileName + cch, 0, sizeof pci->szFileName - cch);
}

// ---------------------------------------------------------------- the edit

// An edit of the record's name: outside the details view (no column), or of the column that
// shows the record's text (the "File Name" column).
static BOOL IsNameEdit(PCNREDITDATA pced) {
  if (pced == NULL) return FALSE;
  return pced->pFieldInfo == NULL ||
         pced->pFieldInfo->offStruct == offsetof(CNRITEM, rc) + offsetof(MINIRECORDCORE, pszIcon);
}

void EditBegin(HWND hwndClient, PCNREDITDATA pced) {
  PINSTANCE pi = InstanceOf(hwndClient);
  HWND hwndMLE = WinWindowFromID(WinWindowFromID(hwndClient, CNR_DIRECTORY), CID_MLE);
  if (pi == NULL) {
    Msg("EditBegin cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  if (!IsNameEdit(pced)) return;

  // In a window whose directory was renamed the edit is ended as soon as it begins: its end,
  // like every rename there, is refused with a report, so the user learns it before typing.
  if (pi->fDirRenamed) {
    WinSendMsg(WinWindowFromID(hwndClient, CNR_DIRECTORY), CM_CLOSEEDIT, MPVOID, MPVOID);
    return;
  }

  // Undo is offered while a name is edited.
  WinSetWindowBits(hwndMLE, QWL_STYLE, 0, MLS_DISABLEUNDO);
  WinUpdateWindow(hwndMLE);
  if (WinSendMsg(hwndMLE, MLM_SETTEXTLIMIT,
                 MPFROMLONG(GetMaxNameSize(QueryDirectoryDrive(pi->szDirectory))), MPVOID) != 0) {
    Msg("MLM_SETTEXTLIMIT failed. RC(%X)", WindowErrorOf(hwndClient));
  }
}

// The typed name, whole, into szNewName (CB_PATH bytes). FALSE, reported, when the edit field's
// text cannot be read, or holds more than 260 characters and so cannot be read whole: a rename
// is made only with the name the user typed.
static BOOL QueryEditText(HWND hwndClient, HWND hwndMLE, PSZ szNewName) {
  HAB hab = WinQueryAnchorBlock(hwndClient);
  WinGetLastError(hab);  // forget an earlier error: an empty text is no failure
  LONG cchRead = WinQueryWindowText(hwndMLE, CB_PATH, szNewName);
  if (cchRead == 0) {
    USHORT usErr = LastErrorOf(hab);
    if (usErr != 0) {
      Msg("EditEnd WinQueryWindowText RC(%X)", usErr);
      return FALSE;
    }
  }
  if (WinQueryWindowTextLength(hwndMLE) > CCHMAXPATH) {
    Msg("EditEnd name longer than %d characters, not renamed", CCHMAXPATH);
    return FALSE;
  }
  return TRUE;
}

void EditEnd(HWND hwndClient, PCNREDITDATA pced) {
  PINSTANCE pi = InstanceOf(hwndClient);
  PCNRITEM pci = pced != NULL ? (PCNRITEM)pced->pRecord : NULL;
  CHAR szNewName[CB_PATH];

  if (pi == NULL) {
    Msg("EditEnd cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  HWND hwndMLE = WinWindowFromID(hwndCnr, CID_MLE);
  if (pci == NULL || !IsNameEdit(pced)) return;
  if (!QueryEditText(hwndClient, hwndMLE, szNewName)) return;

  // The container never writes edited text into a record, so after a failed rename the window
  // shows the old name.
  if (RenameFile(hwndCnr, pci, szNewName)) {
    SetRecordName(pci, szNewName);
    RefreshAllContainers(hwndCnr, pci);
  }
}

UCHAR QueryDirectoryDrive(PCSZ szDirectory) {
  UCHAR ch = (UCHAR)szDirectory[0];
  if (((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && szDirectory[1] == ':') return ch;

  // A relative directory, one from the root of the current drive, a host path: the current
  // drive's. Its first character is no drive letter, and taking it for one would give the
  // limit of a drive that does not exist.
  ULONG ulDrive = 0;
  ULONG ulDrvMap = 0;
  if (DosQueryCurrentDisk(&ulDrive, &ulDrvMap) != NO_ERROR) return 0;
  if (ulDrive < 1 || ulDrive > 26) return 0;
  return (UCHAR)('A' + ulDrive - 1);
}

ULONG GetMaxNameSize(UCHAR chDrive) {
  if (chDrive == 0) return CCH_FAT_NAME;  // no drive known: its file system cannot be asked
  CHAR szDrive[3] = {(CHAR)chDrive, ':', '\0'};
  BYTE achBuf[CB_FSQ_BUF];
  ULONG cbBuf = sizeof achBuf;

  memset(achBuf, 0, sizeof achBuf);
  if (DosQueryFSAttach(szDrive, 0, FSAIL_QUERYNAME, (PFSQBUFFER2)achBuf, &cbBuf) != NO_ERROR) {
    return CCH_FAT_NAME;
  }
  // The driver's name follows the device name and its terminator. The buffer's last byte stays
  // zero, so the name read is terminated within it whatever the answer holds.
  PFSQBUFFER2 pfsqb = (PFSQBUFFER2)achBuf;
  size_t offFSDName = offsetof(FSQBUFFER2, szName) + pfsqb->cbName + 1;
  achBuf[sizeof achBuf - 1] = 0;
  if (offFSDName >= sizeof achBuf) return CCH_FAT_NAME;
  if (strcasecmp((PCSZ)achBuf + offFSDName, "FAT") == 0) return CCH_FAT_NAME;
  return CCHMAXPATH;
}

// ---------------------------------------------------------------- the rename

// A path below another: equal to it, or continuing it behind a separator.
static BOOL IsAtOrBelow(PCSZ szPath, PCSZ szDir) {
  size_t cch = strlen(szDir);
  if (strncmp(szPath, szDir, cch) != 0) return FALSE;
  return szPath[cch] == '\0' || szPath[cch] == '\\' || szPath[cch] == '/';
}

// After a directory was renamed from szOldPath: every directory window on it or below it keeps
// its directory, which now names nothing, or whatever later takes the old name, while it still
// shows the renamed directory's records. A rename there would build its path from the old name
// and could rename an entry the user never saw, so such a window refuses renames from now on.
static void RefuseRenamesBelow(HWND hwndCnr, PCSZ szOldPath) {
  HENUM hwndEnum = WinBeginEnumWindows(HWND_DESKTOP);
  if (hwndEnum == NULLHANDLE) {
    Msg("RenameFile EnumWindows RC(%X)", WindowErrorOf(hwndCnr));
    return;
  }
  HWND hwndFrame;
  while ((hwndFrame = WinGetNextWindow(hwndEnum)) != NULLHANDLE) {
    HWND hwndClient = DirectoryClientOf(hwndFrame);
    PINSTANCE pi = hwndClient != NULLHANDLE ? InstanceOf(hwndClient) : NULL;
    if (pi != NULL && IsAtOrBelow(pi->szDirectory, szOldPath)) pi->fDirRenamed = TRUE;
  }
  WinEndEnumWindows(hwndEnum);
}

// A name holding a separator would move the entry into another directory while its record
// stayed where it is, under a name that is no entry's: such a name is refused before DosMove.
static BOOL HasSeparator(PCSZ szName) { return strpbrk(szName, "\\/") != NULL; }

// The new path: the old path up to and with its last backslash, then the new name. FALSE when
// it would be longer than 260 characters; szNewPath (CB_PATH bytes) is then left empty.
static BOOL NewPathOf(PSZ szNewPath, PCSZ szOldPath, PCSZ szNewName) {
  PCSZ pszLast = strrchr(szOldPath, '\\');
  size_t cchDir = pszLast != NULL ? (size_t)(pszLast - szOldPath) + 1 : 0;
  size_t cchName = strlen(szNewName);
  szNewPath[0] = '\0';
  if (cchDir + cchName > CCHMAXPATH) return FALSE;
  memcpy(szNewPath, szOldPath, cchDir);
  memcpy(szNewPath + cchDir, szNewName, cchName + 1);
  return TRUE;
}

BOOL RenameFile(HWND hwndCnr, PCNRITEM pci, PSZ szNewName) {
  BOOL fSuccess = TRUE;
  CHAR szCurrentPath[CB_PATH];

  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  if (pi == NULL) {
    Msg("RenameFile cant get Inst data. RC(%X)", WindowErrorOf(hwndCnr));
    return FALSE;
  }
  if (pi->fDirRenamed) {
    Msg("RenameFile this window's directory %s, or one above it, was renamed: renames here are "
        "refused",
        pi->szDirectory);
    return FALSE;
  }
  if (HasSeparator(szNewName)) {
    Msg("RenameFile name holds a path separator, not renamed: %s", szNewName);
    return FALSE;
  }

  // Only a complete path is moved: FullyQualify reports a partial or too long one.
  if (!CopyText(szCurrentPath, sizeof szCurrentPath, pi->szDirectory)) return FALSE;
  if (!FullyQualify(szCurrentPath, hwndCnr, pci)) return FALSE;

  if (!NewPathOf(pi->achWorkBuf, szCurrentPath, szNewName)) {
    Msg("RenameFile path longer than %d characters for %s", CCHMAXPATH, szNewName);
    return FALSE;
  }

  APIRET rc = DosMove(szCurrentPath, pi->achWorkBuf);
  if (rc != NO_ERROR) {
    Msg("DosMove of %s to %s failed! RC(%u)", szCurrentPath, pi->achWorkBuf, (unsigned)rc);
    fSuccess = FALSE;
  } else if (pci->attrFile & FILE_DIRECTORY) {
    RefuseRenamesBelow(hwndCnr, szCurrentPath);
  }
  return fSuccess;
}

void RefreshAllContainers(HWND hwndCnr, PCNRITEM pci) {
  PCNRITEM apci[1] = {pci};

  // Our desktop holds only this program's windows: every client of the directory window class
  // found here belongs to this run, so no other running copy is ever sent the record's address.
  HENUM hwndEnum = WinBeginEnumWindows(HWND_DESKTOP);
  if (hwndEnum == NULLHANDLE) {
    Msg("RefreshAllContainers EnumWindows RC(%X)", WindowErrorOf(hwndCnr));
    return;
  }
  HWND hwndFrame;
  while ((hwndFrame = WinGetNextWindow(hwndEnum)) != NULLHANDLE) {
    HWND hwndClient = DirectoryClientOf(hwndFrame);
    if (hwndClient != NULLHANDLE) {
      WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_INVALIDATERECORD, MPFROMP(apci),
                        MPFROM2SHORT(1, CMA_TEXTCHANGED));
    }
  }
  WinEndEnumWindows(hwndEnum);
}
