// The context menu module: the directory window's popup menu (loading, tailoring, opening and
// ending it), the source emphasis and marks of the records a menu applies to, command dispatch
// with the container views, the opening of new directory windows on directory records and the
// Other Window list.
#include <string.h>

#include "talvero.h"

// Flags of the popup: kept on the screen, worked with both mouse buttons and the keyboard.
#define CTXTMENU_POPUP_FLAGS \
  (PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD)

// MPFROM2SHORT(on or off, CRA_SOURCE) for CM_SETRECORDEMPHASIS.
#define SOURCE_EMPHASIS_ON MPFROM2SHORT(TRUE, CRA_SOURCE)
#define SOURCE_EMPHASIS_OFF MPFROM2SHORT(FALSE, CRA_SOURCE)

// A menu text may be every character of a path doubled ("~" becomes "~~") and a terminator.
#define CB_MENUTEXT (2 * CCHMAXPATH + 1)

// The top-level record after pciPrev (NULL: the first) in item order; NULL at the end and
// (PCNRITEM)-1 when the container cannot answer.
static PCNRITEM NextTopLevel(HWND hwndCnr, PCNRITEM pciPrev) {
  USHORT usWhatRec = pciPrev != NULL ? CMA_NEXT : CMA_FIRST;
  return (PCNRITEM)PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pciPrev),
                                          MPFROM2SHORT(usWhatRec, CMA_ITEMORDER)));
}

/* ---------------------------------------------------------------- the menu */

// The centre of the client window, in its own coordinates: where the menu opens when the
// pointer's position cannot be had.
static POINTL CentreOf(HWND hwndClient) {
  POINTL ptl = {0, 0};
  RECTL rcl;
  if (WinQueryWindowRect(hwndClient, &rcl)) {
    ptl.x = (rcl.xLeft + rcl.xRight) / 2;
    ptl.y = (rcl.yBottom + rcl.yTop) / 2;
  }
  return ptl;
}

// The mouse pointer's position in client coordinates. A keyboard request finds the pointer
// beside the cursored record, where the container has put it.
static POINTL MenuPosition(HWND hwndClient) {
  POINTL ptl = {0, 0};
  if (!WinQueryPointerPos(HWND_DESKTOP, &ptl)) {
    Msg("CtxtmenuCreate WinQueryPointerPos failed! RC(%X)", WindowErrorOf(hwndClient));
    return CentreOf(hwndClient);
  }
  if (!WinMapWindowPoints(HWND_DESKTOP, hwndClient, &ptl, 1)) {
    Msg("CtxtmenuCreate WinMapWindowPoints failed! RC(%X)", WindowErrorOf(hwndClient));
    return CentreOf(hwndClient);  // a desktop position taken as a client one would be wrong
  }
  return ptl;
}

void CtxtmenuCreate(HWND hwndClient, PCNRITEM pciSelected) {
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  HWND hwndMenu = WinLoadMenu(hwndClient, NULLHANDLE, ID_CONTEXT_MENU);
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("CtxtmenuCreate cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    // A menu that is never shown gets no WM_MENUEND, which is where menus are destroyed.
    if (hwndMenu != NULLHANDLE) WinDestroyWindow(hwndMenu);
    return;
  }
  if (hwndMenu == NULLHANDLE) {
    Msg("CtxtmenuCreate WinLoadMenu RC(%X)", WindowErrorOf(hwndClient));
    return;
  }

  pi->pciSelected = pciSelected;
  TurnOffSelFlags(hwndCnr);
  pi->fDirSelected = FALSE;
  TurnOnSourceEmphasis(hwndClient);  // before the tailoring, which reads fDirSelected

  POINTL ptl = MenuPosition(hwndClient);
  TailorMenu(hwndCnr, hwndMenu, pciSelected);
  if (!WinPopupMenu(hwndClient, hwndClient, hwndMenu, ptl.x, ptl.y, IDM_VIEW_SUB,
                    CTXTMENU_POPUP_FLAGS)) {
    Msg("CtxtmenuCreate WinPopupMenu failed! RC(%X)", WindowErrorOf(hwndClient));
    // The marks and emphasis stay; the menu that never opened would otherwise stay for good.
    WinDestroyWindow(hwndMenu);
  }
}

// Removes an item of the top level of the menu; FALSE when the menu refuses.
static BOOL DeleteMenuItem(HWND hwndMenu, USHORT idItem) {
  return WinSendMsg(hwndMenu, MM_DELETEITEM, MPFROM2SHORT(idItem, FALSE), MPVOID) != 0;
}

// Arrange belongs to the plain icon view only; when the view cannot be read it stays.
static BOOL KeepsArrange(HWND hwndCnr) {
  CNRINFO cnri;
  memset(&cnri, 0, sizeof cnri);
  if (WinSendMsg(hwndCnr, CM_QUERYCNRINFO, MPFROMP(&cnri), MPFROMLONG(sizeof cnri)) == 0) {
    return TRUE;
  }
  return (cnri.flWindowAttr & CV_TREE) == 0 && (cnri.flWindowAttr & CV_ICON) != 0;
}

void TailorMenu(HWND hwndCnr, HWND hwndMenu, PCNRITEM pciSelected) {
  PINSTANCE pi = InstanceOfCnr(hwndCnr);
  if (pi == NULL) {
    Msg("TailorMenu cant get Instdata RC(%X)", WindowErrorOf(hwndMenu));
    return;
  }

  SetConditionalCascade(hwndMenu, IDM_VIEW_SUB, IDM_VIEW_ICON);
  SetConditionalCascade(hwndMenu, IDM_SORT_SUB, IDM_SORT_DIRORDER);

  BOOL fNewWin = pciSelected != NULL && (pi->fDirSelected || IsOpenableDir(pciSelected));
  if (!fNewWin && !DeleteMenuItem(hwndMenu, IDM_CREATE_NEWWIN)) {
    Msg("TailorMenu MM_DELETEITEM failed for IDM_CREATE_NEWWIN RC(%X)", WindowErrorOf(hwndMenu));
  }

  if (!KeepsArrange(hwndCnr) && !DeleteMenuItem(hwndMenu, IDM_ARRANGE)) {
    Msg("TailorMenu MM_DELETEITEM failed for IDM_ARRANGE RC(%X)", WindowErrorOf(hwndMenu));
  }

  if (AddOtherWindows(hwndCnr, hwndMenu) == 0 && !DeleteMenuItem(hwndMenu, IDM_OTHERWIN_SUB)) {
    Msg("TailorMenu MM_DELETEITEM failed for IDM_OTHERWIN_SUB RC(%X)", WindowErrorOf(hwndMenu));
  }
}

void SetConditionalCascade(HWND hwndMenu, USHORT idSubMenu, USHORT idDefaultItem) {
  MENUITEM mi;
  memset(&mi, 0, sizeof mi);
  if (WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(idSubMenu, TRUE), MPFROMP(&mi)) == 0) {
    Msg("Set...Cascade MM_QUERYITEM failed! RC(%X)", WindowErrorOf(hwndMenu));
    return;
  }
  if (!WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE)) {
    Msg("Set...Cascade WinSetWindowBits RC(%X)", WindowErrorOf(hwndMenu));
    return;
  }
  if (WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(idDefaultItem), MPVOID) == 0) {
    Msg("MM_SETDEFAULTITEMID failed! RC(%X)", WindowErrorOf(hwndMenu));
  }
}

void CtxtmenuEnd(HWND hwndClient) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("CtxtmenuEnd cant get Instdata RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  TurnOffSourceEmphasis(hwndClient);
  pi->fDirSelected = FALSE;
}

/* ---------------------------------------------------------------- emphasis and marks */

// The next record after pciAfter (NULL: from the start) with this emphasis, in item order over
// the whole tree. NULL ends a walk, and so does an error: no record is reached through one.
static PCNRITEM NextWithEmphasis(HWND hwndCnr, PCNRITEM pciAfter, USHORT fsEmphasis) {
  MPARAM mpAfter = pciAfter != NULL ? MPFROMP(pciAfter) : MPFROMLONG(CMA_FIRST);
  PCNRITEM pci = (PCNRITEM)PVOIDFROMMR(
      WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, mpAfter, MPFROMSHORT(fsEmphasis)));
  return pci == (PCNRITEM)-1 ? NULL : pci;
}

LONG CountSelectedRecs(HWND hwndCnr, PCNRITEM pciUnderMouse) {
  if (pciUnderMouse == NULL) return 0;
  LONG iCount = 0;
  BOOL fFound = FALSE;
  for (PCNRITEM pci = NextWithEmphasis(hwndCnr, NULL, CRA_SELECTED); pci != NULL;
       pci = NextWithEmphasis(hwndCnr, pci, CRA_SELECTED)) {
    iCount++;
    if (pci == pciUnderMouse) fFound = TRUE;
  }
  return fFound ? iCount : -1;
}

// Source emphasis on a record the menu applies to, and its mark.
static void TreatRecord(HWND hwndCnr, PINSTANCE pi, PCNRITEM pci) {
  if (WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, MPFROMP(pci), SOURCE_EMPHASIS_ON) == 0) {
    Msg("CM_SETRECORDEMPHASIS failed! RC(%X)", WindowErrorOf(hwndCnr));
  }
  pci->fSelected = TRUE;
  if (IsOpenableDir(pci)) pi->fDirSelected = TRUE;
}

void TurnOnSourceEmphasis(HWND hwndClient) {
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("TurnOn..Emphasis cant get Inst data RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  if (pi->pciSelected == NULL) {
    if (WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, MPVOID, SOURCE_EMPHASIS_ON) == 0) {
      Msg("CM_SETRECORDEMPHASIS failed! RC(%X)", WindowErrorOf(hwndClient));
    }
    return;
  }

  LONG iSelCount = CountSelectedRecs(hwndCnr, pi->pciSelected);
  if (iSelCount == -1) {
    TreatRecord(hwndCnr, pi, pi->pciSelected);
    return;
  }
  PCNRITEM pci = NULL;
  for (LONG i = 0; i < iSelCount; i++) {
    pci = NextWithEmphasis(hwndCnr, pci, CRA_SELECTED);
    if (pci == NULL) break;  // the selection shrank, or the query failed
    TreatRecord(hwndCnr, pi, pci);
  }
}

void TurnOffSourceEmphasis(HWND hwndClient) {
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("TurnOff..Emphasis cant get Instdata RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  if (pi->pciSelected == NULL) {
    if (WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, MPVOID, SOURCE_EMPHASIS_OFF) == 0) {
      Msg("TurnOff...Emphasis CM_SETRECORDEMPHASIS failed! RC(%X)", WindowErrorOf(hwndClient));
    }
    return;
  }

  if (WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, MPFROMP(pi->pciSelected), SOURCE_EMPHASIS_OFF) ==
      0) {
    Msg("TurnOff..Emphasis CM_SETRECORDEMPHASIS failed! RC(%X)", WindowErrorOf(hwndClient));
  }
  // Every other record that has source emphasis loses it, whichever menu gave it.
  for (PCNRITEM pci = NextWithEmphasis(hwndCnr, NULL, CRA_SOURCE); pci != NULL;
       pci = NextWithEmphasis(hwndCnr, pci, CRA_SOURCE)) {
    if (pci == pi->pciSelected) continue;  // its removal failed above; it is not tried again
    if (WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, MPFROMP(pci), SOURCE_EMPHASIS_OFF) == 0) {
      Msg("TurnOff... CM_SETRECORDEMPHASIS failed! RC(%X)", WindowErrorOf(hwndClient));
    }
  }
}

void TurnOffSelFlags(HWND hwndCnr) {
  for (PCNRITEM pci = NextTopLevel(hwndCnr, NULL); pci != NULL; pci = NextTopLevel(hwndCnr, pci)) {
    if (pci == (PCNRITEM)-1) {
      Msg("TurnOffSelFlags CM_QUERYRECORD RC(%X)", WindowErrorOf(hwndCnr));
      return;
    }
    pci->fSelected = FALSE;
  }
}

/* ---------------------------------------------------------------- commands and views */

// The frame of a directory window of this program that is still open. A handle of a window
// that has been closed is never given to another window (the platform retires handles), so a
// stale entry of hwndFrame fails here and leads nowhere; an entry never written is NULLHANDLE,
// which WinSetFocus would take as "no focus at all".
static BOOL IsDirectoryFrame(HWND hwndFrame) {
  if (hwndFrame == NULLHANDLE || !WinIsWindow(NULLHANDLE, hwndFrame)) return FALSE;
  return DirectoryClientOf(hwndFrame) != NULLHANDLE;
}

void CtxtmenuCommand(HWND hwndClient, ULONG idCommand, ULONG ulCmdSrc) {
  switch (idCommand) {
    case IDM_VIEW_SUB:
    case IDM_SORT_SUB: {
      USHORT id = GetDefaultId(hwndClient, (USHORT)idCommand);
      if (id != 0) {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
      }
      return;
    }
    case IDM_VIEW_ICON:
      CtxtmenuSetView(hwndClient, CV_ICON);
      return;
    case IDM_VIEW_NAME:
      CtxtmenuSetView(hwndClient, CV_NAME | CV_FLOW);
      return;
    case IDM_VIEW_TREE:
      CtxtmenuSetView(hwndClient, CV_TREE | CV_ICON);
      return;
    case IDM_VIEW_DETAIL:
      CtxtmenuSetView(hwndClient, CV_DETAIL);
      return;
    case IDM_VIEW_TEXT:
      CtxtmenuSetView(hwndClient, CV_TEXT | CV_FLOW);
      return;
    case IDM_SORT_NAME:
    case IDM_SORT_DATE:
    case IDM_SORT_DIRORDER:
      SortContainer(hwndClient, idCommand);
      return;
    case IDM_CREATE_NEWWIN:
      NewWindows(hwndClient, ulCmdSrc == CMDSRC_MENU);
      return;
    case IDM_ARRANGE:
      if (WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_ARRANGE, MPVOID, MPVOID) == 0) {
        Msg("CtxtmenuCommand CM_ARRANGE RC(%X)", WindowErrorOf(hwndClient));
      }
      return;
  }
  if (idCommand >= IDM_OTHERWIN_FIRST && idCommand <= IDM_OTHERWIN_LAST) {
    PINSTANCE pi = InstanceOf(hwndClient);
    if (pi == NULL) return;
    HWND hwndFrame = pi->hwndFrame[idCommand - IDM_OTHERWIN_FIRST];
    // A window closed after the menu was built: nothing happens, nothing is reported.
    if (IsDirectoryFrame(hwndFrame)) WinSetFocus(HWND_DESKTOP, hwndFrame);
  }
}

USHORT GetDefaultId(HWND hwndClient, USHORT idSubMenu) {
  // The context menu is the client's child FID_MENU from its loading until its end; it is open
  // while it is shown.
  HWND hwndMenu = WinWindowFromID(hwndClient, FID_MENU);
  if (hwndMenu == NULLHANDLE || !WinIsWindowVisible(hwndMenu)) return 0;

  MENUITEM mi;
  memset(&mi, 0, sizeof mi);
  if (WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(idSubMenu, TRUE), MPFROMP(&mi)) == 0) {
    Msg("GetDefaultId MM_QUERYITEM RC(%X)", WindowErrorOf(hwndClient));
    return 0;
  }
  USHORT id = SHORT1FROMMR(WinSendMsg(mi.hwndSubMenu, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID));
  if (id == 0) Msg("GetDefaultId MM_QUERYDEFAULTITEMID RC(%X)", WindowErrorOf(hwndClient));
  return id;
}

// The container title prefix of each view.
static PCSZ ViewPrefix(ULONG ulViewType) {
  switch (ulViewType) {
    case CV_ICON:
      return "Icon view - ";
    case CV_NAME | CV_FLOW:
      return "Name/flowed view - ";
    case CV_TREE | CV_ICON:
      return "Tree/icon view - ";
    case CV_DETAIL:
      return "Detail view - ";
    case CV_TEXT | CV_FLOW:
      return "Text/flowed view - ";
  }
  return "";
}

void CtxtmenuSetView(HWND hwndClient, ULONG ulViewType) {
  PINSTANCE pi = InstanceOf(hwndClient);
  if (pi == NULL) {
    Msg("CtxtmenuSetView cant get Inst data. RC(%X)", WindowErrorOf(hwndClient));
    return;
  }

  CNRINFO cnri;
  memset(&cnri, 0, sizeof cnri);
  cnri.cb = sizeof cnri;
  cnri.flWindowAttr = ulViewType | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLEREADONLY;
  if (ulViewType == (CV_TREE | CV_ICON)) cnri.flWindowAttr |= CA_TREELINE;
  if (ulViewType == CV_DETAIL) cnri.flWindowAttr |= CA_DETAILSVIEWTITLES;

  // 19 characters of prefix and 260 of directory fill the 280 bytes exactly.
  PCSZ pszPrefix = ViewPrefix(ulViewType);
  size_t cchPrefix = strlen(pszPrefix);
  size_t cchDir = strnlen(pi->szDirectory, sizeof pi->szDirectory - 1);
  if (cchDir > sizeof pi->szCnrTitle - 1 - cchPrefix)
    cchDir = sizeof pi->szCnrTitle - 1 - cchPrefix;
  memcpy(pi->szCnrTitle, pszPrefix, cchPrefix);
  memcpy(pi->szCnrTitle + cchPrefix, pi->szDirectory, cchDir);
  pi->szCnrTitle[cchPrefix + cchDir] = '\0';
  cnri.pszCnrTitle = pi->szCnrTitle;
  cnri.cyLineSpacing = 0;

  if (WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_SETCNRINFO, MPFROMP(&cnri),
                        MPFROMLONG(CMA_CNRTITLE | CMA_FLWINDOWATTR | CMA_LINESPACING)) == 0) {
    Msg("CtxtmenuSetView CM_SETCNRINFO RC(%X)", WindowErrorOf(hwndClient));
  }
  if (ulViewType == CV_ICON &&
      WinSendDlgItemMsg(hwndClient, CNR_DIRECTORY, CM_ARRANGE, MPVOID, MPVOID) == 0) {
    Msg("CtxtmenuSetView CM_ARRANGE RC(%X)", WindowErrorOf(hwndClient));
  }
}

/* ---------------------------------------------------------------- new windows */

void NewWindows(HWND hwndClient, BOOL fAllSelected) {
  PINSTANCE pi = InstanceOf(hwndClient);
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  if (pi == NULL) {
    Msg("NewWindows cant get Inst data RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  NewWin(hwndCnr, pi->szDirectory, pi->pciSelected);  // the record under the mouse first
  if (!fAllSelected) return;

  for (PCNRITEM pci = NextTopLevel(hwndCnr, NULL); pci != NULL; pci = NextTopLevel(hwndCnr, pci)) {
    if (pci == (PCNRITEM)-1) {
      Msg("NewWindows CM_QUERYRECORD RC(%X)", WindowErrorOf(hwndClient));
      return;
    }
    if (pci->fSelected && pci != pi->pciSelected) NewWin(hwndCnr, pi->szDirectory, pci);
  }
}

void NewWin(HWND hwndCnr, PSZ szBaseDir, PCNRITEM pci) {
  CHAR szDirectory[CB_PATH];
  if (!IsOpenableDir(pci)) return;
  if (!CopyText(szDirectory, sizeof szDirectory, szBaseDir)) return;
  // A path that lacks names or would pass 260 characters names some other directory:
  // FullyQualify has reported it, and no window opens on it.
  if (!FullyQualify(szDirectory, hwndCnr, pci)) return;
  CreateDirectoryWin(szDirectory, hwndCnr, pci);
}

/* ---------------------------------------------------------------- the Other Window list */

LONG AddOtherWindows(HWND hwndCnr, HWND hwndMenu) {
  LONG iOthers = 0;
  LONG idMenuItem = IDM_OTHERWIN_FIRST;
  HWND hwndOwnClient = WinQueryWindow(hwndCnr, QW_PARENT);

  MENUITEM miSubMenu;
  memset(&miSubMenu, 0, sizeof miSubMenu);
  if (WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(IDM_OTHERWIN_SUB, TRUE),
                 MPFROMP(&miSubMenu)) == 0) {
    Msg("AddOtherWindows MM_QUERYITEM RC(%X)", WindowErrorOf(hwndMenu));
    return 0;
  }
  HENUM hwndEnum = WinBeginEnumWindows(HWND_DESKTOP);
  if (hwndEnum == NULLHANDLE) {
    Msg("AddOtherWindows WinBeginEnumWindows RC(%X)", WindowErrorOf(hwndMenu));
    return 0;
  }

  HWND hwndFrame;
  // 99 ids and 99 entries of hwndFrame: from the 100th other window on, none is listed.
  while (idMenuItem <= IDM_OTHERWIN_LAST &&
         (hwndFrame = WinGetNextWindow(hwndEnum)) != NULLHANDLE) {
    HWND hwndClient = DirectoryClientOf(hwndFrame);
    if (hwndClient == NULLHANDLE || hwndClient == hwndOwnClient) continue;
    if (AddOtherWinItem(hwndOwnClient, hwndFrame, hwndClient, miSubMenu.hwndSubMenu, idMenuItem)) {
      idMenuItem++;
      iOthers++;
    }
  }
  WinEndEnumWindows(hwndEnum);
  return iOthers;
}

// The text of a menu item that shows szText as it is: the menu takes "~" for the mark of a
// mnemonic, "~~" for a tilde.
static void MenuTextOf(PSZ szOut, PCSZ szText) {
  size_t i = 0;
  for (; *szText != '\0' && i + 2 < CB_MENUTEXT; szText++) {
    if (*szText == '~') szOut[i++] = '~';
    szOut[i++] = *szText;
  }
  szOut[i] = '\0';
}

BOOL AddOtherWinItem(HWND hwndClient, HWND hwndOtherFrame, HWND hwndOtherClient, HWND hwndSubMenu,
                     LONG idMenuItem) {
  PINSTANCE piUs = InstanceOf(hwndClient);
  PINSTANCE piOther = InstanceOf(hwndOtherClient);
  if (piUs == NULL || piOther == NULL) {
    Msg("AddOtherWindows cant get Inst data RC(%X)", WindowErrorOf(hwndClient));
    return FALSE;
  }
  if (idMenuItem < IDM_OTHERWIN_FIRST || idMenuItem > IDM_OTHERWIN_LAST) return FALSE;

  MENUITEM miItem;
  memset(&miItem, 0, sizeof miItem);
  miItem.iPosition = MIT_END;
  miItem.afStyle = MIS_TEXT;
  miItem.id = (USHORT)idMenuItem;
  // Written before the insertion and kept if it fails: the next window takes the same entry.
  piUs->hwndFrame[idMenuItem - IDM_OTHERWIN_FIRST] = hwndOtherFrame;

  CHAR szText[CB_MENUTEXT];
  MenuTextOf(szText, piOther->szDirectory);
  SHORT sMenuRC = (SHORT)SHORT1FROMMR(
      WinSendMsg(hwndSubMenu, MM_INSERTITEM, MPFROMP(&miItem), MPFROMP(szText)));
  if (sMenuRC == MIT_MEMERROR || sMenuRC == MIT_ERROR) {
    Msg("AddOtherWinItem MM_INSERTITEM MenuRC(%d) RC(%X)", sMenuRC, WindowErrorOf(hwndClient));
    return FALSE;
  }
  return TRUE;
}
