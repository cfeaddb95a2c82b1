// The context menu module: command dispatch, the container views and the opening of new
// directory windows on directory records. The menu itself (CtxtmenuCreate, CtxtmenuEnd), the
// sort commands and the Other Window list come later; their entry points do nothing yet.
#include <string.h>

#include "talvero.h"

static PINSTANCE InstanceOf(HWND hwndClient) {
  return (PINSTANCE)WinQueryWindowPtr(hwndClient, QWL_USER);
}

void CtxtmenuCreate(HWND hwndClient, PCNRITEM pciSelected) {
  (void)hwndClient;
  (void)pciSelected;
}

void CtxtmenuEnd(HWND hwndClient) { (void)hwndClient; }

void CtxtmenuCommand(HWND hwndClient, ULONG idCommand, ULONG ulCmdSrc) {
  switch (idCommand) {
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
    if (pi != NULL) WinSetFocus(HWND_DESKTOP, pi->hwndFrame[idCommand - IDM_OTHERWIN_FIRST]);
  }
  // The cascade commands (View, Sort) and the sorts come with the menu and sort modules.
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

void NewWindows(HWND hwndClient, BOOL fAllSelected) {
  PINSTANCE pi = InstanceOf(hwndClient);
  HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
  if (pi == NULL) {
    Msg("NewWindows cant get Inst data RC(%X)", WindowErrorOf(hwndClient));
    return;
  }
  NewWin(hwndCnr, pi->szDirectory, pi->pciSelected);
  if (!fAllSelected) return;

  USHORT usWhatRec = CMA_FIRST;
  PCNRITEM pciPrev = NULL;
  for (;;) {
    PCNRITEM pci = (PCNRITEM)PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pciPrev),
                                                    MPFROM2SHORT(usWhatRec, CMA_ITEMORDER)));
    if (pci == (PCNRITEM)-1) {
      Msg("NewWindows CM_QUERYRECORD RC(%X)", WindowErrorOf(hwndClient));
      return;
    }
    if (pci == NULL) return;
    if (pci->fSelected && pci != pi->pciSelected) NewWin(hwndCnr, pi->szDirectory, pci);
    usWhatRec = CMA_NEXT;
    pciPrev = pci;
  }
}

void NewWin(HWND hwndCnr, PSZ szBaseDir, PCNRITEM pci) {
  CHAR szDirectory[CB_PATH];
  if (!IsOpenableDir(pci)) return;
  if (!CopyText(szDirectory, sizeof szDirectory, szBaseDir)) return;
  FullyQualify(szDirectory, hwndCnr, pci);
  if (szDirectory[0] == '\0') return;  // too long: FullyQualify has reported it
  CreateDirectoryWin(szDirectory, hwndCnr, pci);
}
