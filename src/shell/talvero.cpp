// Start-up, the message loop, the directory client window procedure and the close protocol
// between a directory window and its population thread.
#include "talvero.h"

#include <stdio.h>

// Directory windows whose client was created successfully and not yet destroyed. Read and
// written on the user-interface thread only (wpClient, CreateDirectoryWin).
LONG iWinCount = 0;

// Each stage runs only if the one before it succeeded. The result is 0 even when start-up fails,
// so a caller learns of a failure only from the reports.
int TalveroMain(int iArgc, char* szArg[]) {
  BOOL fSuccess = FALSE;
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
  PSZ szStartingDir = NULL;
  HWND hwndFrame = NULLHANDLE;
  QMSG qmsg;

  // The count is global and outlives a run. If this function is called again in the same process,
  // a leftover value would keep the last window's destruction from bringing it to 0.
  iWinCount = 0;
  if (iArgc > 1) szStartingDir = szArg[1];

  hab = WinInitialize(0);
  if (hab != NULLHANDLE) {
    hmq = WinCreateMsgQueue(hab, 0);
  } else {
    DosBeep(1000, 100);
    fputs("WinInitialize failed!", stderr);
  }

  if (hmq != NULLHANDLE) {
    // The 4 bytes of window data hold the instance pointer that InstanceOf reads at QWL_USER.
    fSuccess = WinRegisterClass(hab, WINDOW_CLASS_NAME, wpClient, CS_SIZEREDRAW, 4);
  } else {
    DosBeep(1000, 100);
    fprintf(stderr, "WinCreateMsgQueue RC(%X)", LastErrorOf(hab));
  }

  if (fSuccess) {
    hwndFrame = CreateDirectoryWin(szStartingDir, NULLHANDLE, NULL);
  } else {
    Msg("WinRegisterClass RC(%X)", LastErrorOf(hab));
  }

  // WinGetMsg returns FALSE on WM_QUIT, which wpClient posts when the last window goes. With no
  // window nothing would post it, so the loop is not entered.
  if (hwndFrame != NULLHANDLE) {
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  }

  if (hmq != NULLHANDLE) WinDestroyMsgQueue(hmq);
  if (hab != NULLHANDLE) WinTerminate(hab);
  fflush(stderr);
  return 0;
}

// A window opened on a record of a window whose directory was renamed has a directory built
// from the old name too: it refuses renames as its source does.
static void InheritRenameRefusal(HWND hwndClient, PWINCREATE pwc) {
  if (pwc == NULL || pwc->hwndCnrShare == NULLHANDLE) return;
  PINSTANCE piSource = InstanceOf(WinQueryWindow(pwc->hwndCnrShare, QW_PARENT));
  PINSTANCE pi = InstanceOf(hwndClient);
  if (piSource != NULL && pi != NULL && piSource->fDirRenamed) pi->fDirRenamed = TRUE;
}

// Destroying the frame destroys its client too, and WM_DESTROY then frees the instance data.
// Callers must not touch their PINSTANCE afterwards.
static void DestroyFrameOf(HWND hwndClient) {
  WinDestroyWindow(WinQueryWindow(hwndClient, QW_PARENT));
}

MRESULT EXPENTRY wpClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      // TRUE refuses the creation. Returning before the increment keeps a window that never came
      // to be out of iWinCount.
      if (!InitClient(hwnd, (PWINCREATE)PVOIDFROMMP(mp1))) return MRFROMLONG(TRUE);
      InheritRenameRefusal(hwnd, (PWINCREATE)PVOIDFROMMP(mp1));
      iWinCount++;
      break;

    case UM_CONTAINER_FILLED:
      ContainerFilled(hwnd);
      return 0;

    case UM_SHARE_LEVEL:
      // mp1 points into the stack of the population thread, which stays valid because WinSendMsg
      // holds that thread until this returns. The message must never be posted.
      ShareLevel((PSHARELEVEL)PVOIDFROMMP(mp1));
      return 0;

    case WM_ERASEBACKGROUND:
      return MRFROMLONG(TRUE);

    case WM_SIZE:
      if (!WinSetWindowPos(WinWindowFromID(hwnd, CNR_DIRECTORY), NULLHANDLE, 0, 0,
                           SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE)) {
        Msg("WM_SIZE WinSetWindowPos RC(%X)", WindowErrorOf(hwnd));
      }
      return 0;

    case WM_COMMAND:
      CtxtmenuCommand(hwnd, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
      return 0;

    case WM_CONTROL:
      if (wmControl(hwnd, SHORT2FROMMP(mp1), mp2)) return 0;
      break;

    case WM_MENUEND:
      if (SHORT1FROMMP(mp1) == FID_MENU) {
        CtxtmenuEnd(hwnd);
        if (!WinDestroyWindow(HWNDFROMMP(mp2))) {
          Msg("WM_MENUEND WinDestroyWindow RC(%X)", WindowErrorOf(hwnd));
        }
      }
      break;

    case WM_CLOSE:
      // The default procedure would answer WM_CLOSE by posting WM_QUIT, ending the program for the
      // other directory windows as well.
      UserWantsToClose(hwnd);
      return 0;

    case WM_DESTROY:
      FreeResources(hwnd);
      // With two windows open, the first destruction leaves 1 and the loop runs on; the second
      // reaches 0 and posts WM_QUIT to this thread's own queue.
      if (--iWinCount == 0) WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What mp2 points to depends on the notification code, so each case makes its own cast. FALSE
// sends the message on to the default procedure.
BOOL wmControl(HWND hwndClient, USHORT usNotifyCode, MPARAM mp2) {
  switch (usNotifyCode) {
    case CN_ENTER:
      RecordSelected(hwndClient, (PNOTIFYRECORDENTER)PVOIDFROMMP(mp2));
      return TRUE;
    case CN_CONTEXTMENU:
      CtxtmenuCreate(hwndClient, (PCNRITEM)PVOIDFROMMP(mp2));
      return TRUE;
    case CN_BEGINEDIT:
      EditBegin(hwndClient, (PCNREDITDATA)PVOIDFROMMP(mp2));
      return TRUE;
    case CN_ENDEDIT:
      EditEnd(hwndClient, (PCNREDITDATA)PVOIDFROMMP(mp2));
      return TRUE;
  }
  return FALSE;
}

void RecordSelected(HWND hwndClient, PNOTIFYRECORDENTER pnre) {
  PCNRITEM pci = pnre != NULL ? (PCNRITEM)pnre->pRecord : NULL;
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("RecordSelected cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  if (IsOpenableDir(pci)) {
    // WM_COMMAND carries no record, so the choice travels in pciSelected and must be set before
    // the send.
    pi->pciSelected = pci;
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_CREATE_NEWWIN), MPFROMSHORT(CMDSRC_OTHER));
  }
}

// Runs once the population thread has done its work. A close requested during the fill is carried
// out here, since the thread no longer needs the window.
void ContainerFilled(HWND hwndClient) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("ContainerFilled cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  if (QueryShutdown(pi)) {
    DestroyFrameOf(hwndClient);
  } else {
    pi->fContainerFilled = TRUE;
    SetWindowTitle(hwndClient, "%s [%s]", PROGRAM_TITLE, pi->szDirectory);
  }
}

void UserWantsToClose(HWND hwndClient) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("UserWantsToClose cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  // Before the fill ends, the thread still uses the window and its instance data, so the close is
  // only noted. The thread sees the flag, stops and posts UM_CONTAINER_FILLED, and ContainerFilled
  // then destroys the frame.
  if (pi->fContainerFilled) {
    DestroyFrameOf(hwndClient);
  } else {
    SetWindowTitle(hwndClient, "%s: CLOSING...", PROGRAM_TITLE);
    SetShutdown(pi);
  }
}

void FreeResources(HWND hwndClient) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi != NULL) {
    // Cleared before the memory is freed, so a later InstanceOf on this window gives NULL, not a
    // dangling pointer.
    WinSetWindowPtr(hwndClient, QWL_USER, NULL);
    DosFreeMem(pi);
  } else {
    Msg("FreeResources cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
  }
  if (LONGFROMMR(WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_REMOVEDETAILFIELDINFO, MPVOID,
                                   MPFROM2SHORT(0, CMA_FREE))) == -1) {
    Msg("CM_REMOVEDETAILFIELDINFO failed! RC(%X)", WindowErrorOf(hwndClient));
  }
  // A count of 0 means all records; CMA_FREE releases their memory along with removing them.
  if (LONGFROMMR(WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_REMOVERECORD, MPVOID,
                                   MPFROM2SHORT(0, CMA_FREE))) == -1) {
    Msg("CM_REMOVERECORD failed! RC(%X)", WindowErrorOf(hwndClient));
  }
}
