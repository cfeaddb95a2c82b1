/*
 * Drives the program on a test desktop and reads back what its windows, container records, menus
 * and message boxes hold. ProgramRun starts the program's main function and finds its directory
 * windows through the desktop's window list. RunOnTree first makes a host tree, then starts a run
 * on it and waits for the window's filled title. Queries that send messages mostly go through
 * OnPeer, while clicks and keys go through the desktop and are followed by waits, because the
 * program works on its own thread. A test normally closes the windows and calls Join; the
 * ProgramRun destructor ends a run that was not joined.
 */
#include "program_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "support/desk_ui.h"
#include "support/printers.h"

namespace talvero_test {

// Puts a host path on drive C: with backslashes, so "/tmp/x" becomes "C:\tmp\x". The host root
// gives plain "C:", so that adding "\" and a name to the result never doubles the separator.
std::string ProgramPath(const std::string& hostPath) {
  std::string s = "C:";
  for (char c : hostPath) s += c == '/' ? '\\' : c;
  if (s == "C:\\") s = "C:";
  return s;
}

// A filled window's title holds its directory between these.
constexpr std::string_view kFilledBefore = "TALVERO [";
constexpr std::string_view kFilledAfter = "]";

// Gives the text as the desktop draws it: "TALVERO [C:\tmp\a]" becomes "TALVERO [/tmp/a]". A
// U+E05C in the program's text is drawn as a backslash, since a real one there is a separator.
std::string Shown(const std::string& programText) {
  static const std::string kStandIn = "\xEE\x81\x9C";  // U+E05C in UTF-8
  std::string out;
  for (size_t i = 0; i < programText.size(); ++i) {
    // A drive prefix is dropped only where a path can start, so "C:\" in the middle of a word
    // keeps its "C:".
    const bool pathMayBegin = i == 0 || programText[i - 1] == ' ' || programText[i - 1] == '[' ||
                              programText[i - 1] == '\n';
    if (pathMayBegin &&
        (programText.compare(i, 3, "C:\\") == 0 || programText.compare(i, 3, "C:/") == 0)) {
      out += '/';
      // With the loop's own increment this passes the three characters of "C:\".
      i += 2;
    } else if (programText.compare(i, kStandIn.size(), kStandIn) == 0) {
      out += '\\';
      i += kStandIn.size() - 1;
    } else {
      // Copying byte by byte is sound for UTF-8, as the byte of a backslash does not occur inside
      // a longer sequence.
      out += programText[i] == '\\' ? '/' : programText[i];
    }
  }
  return out;
}

std::string FilledTitle(const std::string& dir) {
  return std::string(kFilledBefore) + dir + std::string(kFilledAfter);
}

// The directory a filled title names, or "" for any other title.
static std::string DirOfFilledTitle(std::string_view title) {
  // The two marks take 10 characters, so "TALVERO []" names no directory and gives "" as well.
  if (title.size() <= kFilledBefore.size() + kFilledAfter.size()) return "";
  if (!title.starts_with(kFilledBefore) || !title.ends_with(kFilledAfter)) return "";
  title.remove_prefix(kFilledBefore.size());
  title.remove_suffix(kFilledAfter.size());
  return std::string(title);
}

// Arms the failpoint to let INT_MAX calls pass before it fails one. In practice no call fails, but
// Reached still counts them.
void CountCalls(const char* name) {
  plat::testing::failpoints::Arm(name, ERROR_ACCESS_DENIED, 1, INT_MAX);
}

// Walks one level of the tree in item order: the first child of pciParent, or the first top-level
// record when it is null, then the next one after each record found. It sends from the calling
// thread, so callers wrap it in OnPeer.
static std::vector<PCNRITEM> ChildrenHere(HWND hwndCnr, PCNRITEM pciParent) {
  std::vector<PCNRITEM> out;
  USHORT usWhat = pciParent != nullptr ? CMA_FIRSTCHILD : CMA_FIRST;
  PCNRITEM pciPrev = pciParent;
  for (;;) {
    auto* pci = (PCNRITEM)PVOIDFROMMR(
        WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pciPrev), MPFROM2SHORT(usWhat, CMA_ITEMORDER)));
    // Null ends the list and -1 reports an error; both stop the walk, so a failed query shows up
    // as a shorter list.
    if (pci == nullptr || pci == (PCNRITEM)-1) break;
    out.push_back(pci);
    usWhat = CMA_NEXT;
    pciPrev = pci;
  }
  return out;
}

std::vector<PCNRITEM> Children(HWND hwndCnr, PCNRITEM pciParent) {
  return OnPeer([&] { return ChildrenHere(hwndCnr, pciParent); });
}

std::string Name(PCNRITEM pci) { return std::string((const char*)pci->szFileName); }

std::vector<std::string> ChildNames(HWND hwndCnr, PCNRITEM pciParent) {
  std::vector<std::string> names;
  for (PCNRITEM pci : Children(hwndCnr, pciParent)) names.push_back(Name(pci));
  return names;
}

// Looks at one level only and returns the first match, or null when no record has the name.
PCNRITEM ChildNamed(HWND hwndCnr, PCNRITEM pciParent, const std::string& name) {
  for (PCNRITEM pci : Children(hwndCnr, pciParent)) {
    if (Name(pci) == name) return pci;
  }
  return nullptr;
}

// Puts a record before its children, so A with child B, followed by D, gives A, B, D. Collapsed
// branches are walked too, as the query goes by parentage and not by what is shown.
static void CollectAll(HWND hwndCnr, PCNRITEM pciParent, std::vector<PCNRITEM>* pOut) {
  for (PCNRITEM pci : ChildrenHere(hwndCnr, pciParent)) {
    pOut->push_back(pci);
    CollectAll(hwndCnr, pci, pOut);
  }
}

std::vector<PCNRITEM> AllRecords(HWND hwndCnr) {
  return OnPeer([&] {
    std::vector<PCNRITEM> out;
    CollectAll(hwndCnr, nullptr, &out);
    return out;
  });
}

// The search starts at CMA_FIRST and then resumes after the last record found, which is passed in
// place of that constant.
std::vector<PCNRITEM> RecordsWith(HWND hwndCnr, ULONG attr) {
  return OnPeer([&] {
    std::vector<PCNRITEM> out;
    MPARAM mpAfter = MPFROMLONG(CMA_FIRST);
    for (;;) {
      auto* pci = (PCNRITEM)PVOIDFROMMR(
          WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, mpAfter, MPFROMSHORT(attr)));
      if (pci == nullptr || pci == (PCNRITEM)-1) break;
      out.push_back(pci);
      mpAfter = MPFROMP(pci);
    }
    return out;
  });
}

std::vector<std::string> NamesWith(HWND hwndCnr, ULONG attr) {
  std::vector<std::string> names;
  for (PCNRITEM pci : RecordsWith(hwndCnr, attr)) names.push_back(Name(pci));
  return names;
}

// Reads the program's own fSelected flag in the records, whereas NamesWith asks the container for
// its emphasis; the two can be compared.
std::vector<std::string> MarkedNames(HWND hwndCnr) {
  std::vector<std::string> names;
  for (PCNRITEM pci : AllRecords(hwndCnr)) {
    if (pci->fSelected) names.push_back(Name(pci));
  }
  return names;
}

// Copies the program's window data, so the result stays as it was while the program goes on. A
// client without such data gives a zeroed INSTANCE.
INSTANCE InstanceOf(const DirWindow& w) {
  return OnPeer([&] {
    CNRINFO cnri{};
    // The answer is not used. The send returns once the container's thread has handled it, so the
    // copy is taken after the work that thread was doing.
    WinSendMsg(w.hwndCnr, CM_QUERYCNRINFO, MPFROMP(&cnri), MPFROMLONG(sizeof cnri));
    INSTANCE copy{};
    auto* pi = (PINSTANCE)WinQueryWindowPtr(w.hwndClient, QWL_USER);
    if (pi != nullptr) copy = *pi;
    return copy;
  });
}

std::ostream& operator<<(std::ostream& os, const MenuEntry& e) {
  os << "{\"" << e.text << "\", " << e.id << ", "
     << test_support::FlagNames(test_support::MisFlags(e.style)) << ", "
     << test_support::FlagNames(test_support::MiaFlags(e.attr));
  if (!e.items.empty()) {
    os << ", [";
    for (const MenuEntry& sub : e.items) os << sub << " ";
    os << "]";
  }
  return os << "}";
}

// Reads the items by position but queries them by id, and descends into submenus. It sends from
// the calling thread; OpenMenuEntries supplies the OnPeer.
std::vector<MenuEntry> MenuEntries(HWND hwndMenu) {
  std::vector<MenuEntry> out;
  const LONG count = LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
  for (LONG i = 0; i < count; i++) {
    MenuEntry e;
    e.id = SHORT1FROMMR(WinSendMsg(hwndMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), MPVOID));
    MENUITEM mi{};
    WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(e.id, FALSE), MPFROMP(&mi));
    e.style = mi.afStyle;
    e.attr = mi.afAttribute;
    // Twice a path's size, because a tilde in a directory is doubled in the menu text: "a~b" is
    // stored as "a~~b".
    char szText[2 * CB_PATH + 8] = {0};
    WinSendMsg(hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(e.id, sizeof szText), MPFROMP(szText));
    e.text = szText;
    if (mi.hwndSubMenu != NULLHANDLE) e.items = MenuEntries(mi.hwndSubMenu);
    out.push_back(e);
  }
  return out;
}

std::vector<USHORT> IdsOf(const std::vector<MenuEntry>& items) {
  std::vector<USHORT> ids;
  for (const MenuEntry& e : items) ids.push_back(e.id);
  return ids;
}

// Runs fn as the desktop's program and dismisses the message boxes it raises, handing each text to
// answer first when one is given. The loop is needed because fn cannot go on while its box is
// open.
void RunUi(plat::testing::TestDesktop& desk, const std::function<void()>& fn,
           const std::function<void(const std::string&)>& answer) {
  desk.Start([fn] {
    Peer p;
    fn();
    return 0;
  });
  while (!desk.Finished()) {
    if (desk.WaitFor([&] { return desk.Finished() || !desk.MessageBoxes().empty(); }, kWaitMs) &&
        !desk.Finished()) {
      auto boxes = desk.MessageBoxes();
      if (!boxes.empty()) {
        if (answer) answer(boxes.back().text);
        desk.DismissMessageBox();
        HWND hwndBox = boxes.back().hwnd;
        // Waits for this very box to go, by its handle; otherwise the next round could answer the
        // same box twice.
        desk.WaitFor(
            [&] {
              for (const auto& box : desk.MessageBoxes()) {
                if (box.hwnd == hwndBox) return desk.Finished();
              }
              return true;
            },
            kWaitMs);
      }
    } else if (!desk.Finished()) {
      ADD_FAILURE() << "the UI function did not end";
      break;
    }
  }
  int status = 0;
  EXPECT_TRUE(desk.Join(&status, kWaitMs));
}

// The program's main function expects its own name as the first argument. Capturing starts before
// the program does, so its earliest output is included.
ProgramRun::ProgramRun(std::vector<std::string> args) {
  args.insert(args.begin(), "talvero");
  desk_.CaptureStderr();
  desk_.StartMain(TalveroMain, args);
}

// Each round dismisses the boxes, asks the windows to close and waits up to 200 ms, for 100 rounds
// or about 20 seconds. Rounds are repeated because a close can bring up a new box.
ProgramRun::~ProgramRun() {
  if (!joined_) {
    // Close whatever is left so that the program can end; the desktop joins it.
    for (int i = 0; i < 100 && !desk_.Finished(); i++) {
      while (desk_.DismissMessageBox()) {
      }
      for (const auto& tw : desk_.TopLevelWindows()) {
        HWND hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
        if (hwndClient != NULLHANDLE) WinPostMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
      }
      desk_.WaitFor([&] { return desk_.Finished(); }, 200);
    }
    int status = 0;
    desk_.Join(&status, kWaitMs);
  }
}

// Lists the top-level windows whose client is of the program's class, in the desktop's order,
// which leaves out the help window. A window still being created can have a null hwndCnr, and dir
// stays empty until the title is a filled one.
std::vector<DirWindow> ProgramRun::Windows() {
  std::vector<DirWindow> out;
  for (const auto& tw : desk_.TopLevelWindows()) {
    HWND hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
    if (hwndClient == NULLHANDLE) continue;
    char szClass[50] = {0};
    if (WinQueryClassName(hwndClient, sizeof szClass, szClass) <= 0) continue;
    if (strcmp(szClass, WINDOW_CLASS_NAME) != 0) continue;
    DirWindow w;
    w.hwndFrame = tw.hwnd;
    w.hwndClient = hwndClient;
    w.hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
    w.id = tw.id;
    w.title = tw.title;
    w.dir = DirOfFilledTitle(w.title);
    out.push_back(w);
  }
  return out;
}

bool ProgramRun::WaitWindowCount(size_t n, int timeoutMs) {
  // A client is in the window tree while its WM_CREATE still builds the container: wait until
  // every window has its container, so callers can use the handles they read.
  return desk_.WaitFor(
      [&] {
        const std::vector<DirWindow> ws = Windows();
        if (ws.size() != n) return false;
        for (const DirWindow& w : ws) {
          if (w.hwndCnr == NULLHANDLE) return false;
        }
        return true;
      },
      timeoutMs);
}

// Matches the whole title. On a time-out it returns a default DirWindow, so callers check
// hwndFrame before using the result.
DirWindow ProgramRun::WaitTitle(const std::string& title, int timeoutMs) {
  DirWindow found;
  desk_.WaitFor(
      [&] {
        for (const auto& w : Windows()) {
          if (w.title == title) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

DirWindow ProgramRun::WaitFilled(const std::string& dir, int timeoutMs) {
  return WaitTitle(FilledTitle(dir), timeoutMs);
}

// The name must be a top-level record of a filled window. The new window is known by its title
// alone, so if one is already open on that directory, the older one may be returned.
DirWindow ProgramRun::OpenChild(const DirWindow& from, const std::string& name) {
  if (from.dir.empty()) {
    ADD_FAILURE() << "OpenChild from a window that is not filled: " << from.title;
    return DirWindow();
  }
  Enter(from, ChildNamed(from.hwndCnr, nullptr, name));
  return WaitFilled(from.dir + "\\" + name);
}

// With more than two windows this is the last one listed; with no other it is a default DirWindow.
DirWindow ProgramRun::OtherWindow(const DirWindow& w) {
  DirWindow other;
  for (const auto& each : Windows()) {
    if (each.hwndFrame != w.hwndFrame) other = each;
  }
  return other;
}

std::string ProgramRun::TitleOf(HWND hwndFrame) {
  char sz[400] = {0};
  WinQueryWindowText(hwndFrame, sizeof sz, sz);
  return sz;
}

bool ProgramRun::IsWindowGone(HWND hwndFrame) {
  for (const auto& w : Windows()) {
    if (w.hwndFrame == hwndFrame) return false;
  }
  return true;
}

// The message is posted, so the structure it points to must outlive this call; entered_ keeps it.
// Moving the unique_ptr afterwards leaves the structure at the same address.
void ProgramRun::Enter(const DirWindow& w, PCNRITEM pci) {
  auto nre = std::make_unique<NOTIFYRECORDENTER>();
  nre->hwndCnr = w.hwndCnr;
  nre->fKey = TRUE;
  nre->pRecord = (PRECORDCORE)pci;
  WinPostMsg(w.hwndClient, WM_CONTROL, MPFROM2SHORT(CNR_DIRECTORY, CN_ENTER), MPFROMP(nre.get()));
  entered_.push_back(std::move(nre));
}

void ProgramRun::PostClose(const DirWindow& w) {
  WinPostMsg(w.hwndClient, WM_CLOSE, MPVOID, MPVOID);
}

// Returns once the window has handled the close, whereas PostClose returns at once.
void ProgramRun::SendClose(const DirWindow& w) {
  OnPeer([&] { WinSendMsg(w.hwndClient, WM_CLOSE, MPVOID, MPVOID); });
}

bool ProgramRun::RecordCell(const DirWindow& w, const std::string& name, int* col, int* row) {
  desk_.WaitIdle(kWaitMs);
  // Below the container's title and its separator. A name is followed by a blank and follows a
  // blank, a column's line or the window's left edge (the frame's line), so that "." is not
  // found inside "..", nor a name inside the title's path. (Fixture names are ASCII.)
  plat::CellRect rect = plat::testing::WindowCells(w.hwndCnr);
  rect.row += 2;
  rect.rows -= 2;
  rect.col -= 1;
  rect.cols += 1;
  // One picture of the screen serves the three searches below, so they cannot see different
  // states.
  const plat::Surface screen = desk_.Screen();
  for (char32_t before : {U' ', U'\u2502', U'|'}) {
    std::u32string text(1, before);
    text.append(name.begin(), name.end());
    text += U' ';
    if (desk_ui::FindInRect(screen, text, rect, col, row)) {
      // The match begins at the character before the name; this steps to the name itself.
      ++*col;
      return true;
    }
  }
  return false;
}

// Picks the bottom row, one column in from the right edge: with col 1 and cols 78 that is column
// 77. The records must not reach that cell.
void ProgramRun::EmptyCell(const DirWindow& w, int* col, int* row) {
  const plat::CellRect rect = plat::testing::WindowCells(w.hwndCnr);
  *col = rect.col + rect.cols - 2;
  *row = rect.row + rect.rows - 1;
}

void ProgramRun::ClickRecord(const DirWindow& w, const std::string& name, USHORT kc) {
  int col = 0, row = 0;
  if (!RecordCell(w, name, &col, &row)) {
    ADD_FAILURE() << "no record " << name << " on the screen:\n" << desk_.ScreenText();
    return;
  }
  desk_.Click(col, row, 1, kc);
  desk_.WaitIdle(kWaitMs);
}

void ProgramRun::Activate(const DirWindow& w) {
  OnPeer([&] { WinSetFocus(HWND_DESKTOP, w.hwndCnr); });
  desk_.WaitIdle(kWaitMs);
}

void ProgramRun::Command(const DirWindow& w, USHORT idCommand, USHORT usSource) {
  OnPeer([&] {
    WinSendMsg(w.hwndClient, WM_COMMAND, MPFROMSHORT(idCommand), MPFROM2SHORT(usSource, 0));
  });
}

// A menu window that exists but is hidden counts as not open.
HWND ProgramRun::OpenMenu(const DirWindow& w) {
  HWND hwndMenu = WinWindowFromID(w.hwndClient, FID_MENU);
  return hwndMenu != NULLHANDLE && WinIsWindowVisible(hwndMenu) ? hwndMenu : NULLHANDLE;
}

// Asks again after the desktop is idle, since the menu may have closed in the meantime.
HWND ProgramRun::WaitMenuOpenFor(const DirWindow& w) {
  if (!desk_.WaitFor([&] { return OpenMenu(w) != NULLHANDLE; }, kWaitMs)) return NULLHANDLE;
  desk_.WaitIdle(kWaitMs);
  return OpenMenu(w);
}

// An empty name opens the menu over the container's empty area instead of a record.
HWND ProgramRun::MenuByMouse(const DirWindow& w, const std::string& name) {
  int col = 0, row = 0;
  if (name.empty()) {
    EmptyCell(w, &col, &row);
  } else if (!RecordCell(w, name, &col, &row)) {
    ADD_FAILURE() << "no record " << name << " on the screen:\n" << desk_.ScreenText();
    return NULLHANDLE;
  }
  desk_.Click(col, row, 2);
  return WaitMenuOpenFor(w);
}

// The key goes to whichever window has the focus; w only says where to look for the menu, so it
// must be active already.
HWND ProgramRun::MenuByKeyboard(const DirWindow& w) {
  desk_.Key(VK_F10, KC_SHIFT);
  return WaitMenuOpenFor(w);
}

// Waits for the menu window itself to be gone, which is stricter than OpenMenu finding none
// visible.
bool ProgramRun::WaitMenuEnded(const DirWindow& w) {
  const bool gone =
      desk_.WaitFor([&] { return WinWindowFromID(w.hwndClient, FID_MENU) == NULLHANDLE; }, kWaitMs);
  return gone && desk_.WaitIdle(kWaitMs);
}

// Sends one Esc, which an open submenu would take for itself; close the submenu before calling
// this.
bool ProgramRun::EscapeMenu(const DirWindow& w) {
  desk_.Key(VK_ESC);
  return WaitMenuEnded(w);
}

std::vector<MenuEntry> ProgramRun::OpenMenuEntries(const DirWindow& w) {
  HWND hwndMenu = OpenMenu(w);
  if (hwndMenu == NULLHANDLE) return {};
  return OnPeer([&] { return MenuEntries(hwndMenu); });
}

bool ProgramRun::WaitMessageBox(int timeoutMs) {
  return desk_.WaitFor([&] { return !desk_.MessageBoxes().empty(); }, timeoutMs);
}

std::string ProgramRun::BoxText() {
  auto boxes = desk_.MessageBoxes();
  return boxes.empty() ? std::string() : boxes.back().text;
}

// Returns after the box has left the list, so that a following call does not read the same box
// again. No box in time gives "".
std::string ProgramRun::AnswerBox(int timeoutMs) {
  if (!WaitMessageBox(timeoutMs)) return "";
  const plat::testing::OpenBox box = desk_.MessageBoxes().back();
  desk_.DismissMessageBox();
  desk_.WaitFor(
      [&] {
        for (const auto& open : desk_.MessageBoxes()) {
          if (open.hwnd == box.hwnd) return false;
        }
        return true;
      },
      timeoutMs);
  return box.text;
}

// A time-out gives -1 and leaves joined_ unset, so the destructor still closes the windows.
int ProgramRun::Join(int timeoutMs) {
  int status = -1;
  if (!desk_.Join(&status, timeoutMs)) return -1;
  joined_ = true;
  return status;
}

static std::string MadeTree(TempTree& tree, const std::function<void(TempTree&)>& make) {
  make(tree);
  return ProgramPath(tree.root());
}

// Each member uses the ones before it, so tree, dir, run and w must be declared in that order. The
// tree has to be complete before the program starts reading it.
RunOnTree::RunOnTree(const std::function<void(TempTree&)>& make)
    : dir(MadeTree(tree, make)), run({dir}), w(run.WaitFilled(dir)) {}

int RunOnTree::Close() {
  for (const DirWindow& each : run.Windows()) run.PostClose(each);
  return run.Join();
}

// ---------------------------------------------------------------- editing names in place

bool FindOnScreen(ProgramRun& run, const std::string& text, int* col, int* row) {
  // Widens byte by byte, so the text must be ASCII.
  const std::u32string wide(text.begin(), text.end());
  return desk_ui::FindOnScreen(run.desk().Screen(), wide, col, row);
}

// Overlapping matches count separately: "aa" occurs twice in "aaa".
int CountOnScreen(ProgramRun& run, const std::string& text) {
  const std::string screen = run.desk().ScreenText();
  int n = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) n++;
  return n;
}

static bool WaitEditField(ProgramRun& run, const DirWindow& w) {
  return run.desk().WaitFor([&] { return EditField(w) != NULLHANDLE; }, kWaitMs) &&
         run.desk().WaitIdle(kWaitMs);
}

// Clicks the first place on the whole screen that shows the name, a title included, so the name
// should be distinct. The wait after the click lets the cursor reach the record before F2 acts on
// it.
bool EditByF2(ProgramRun& run, const DirWindow& w, const std::string& name) {
  int col = 0;
  int row = 0;
  if (!run.desk().WaitIdle(kWaitMs) || !FindOnScreen(run, name, &col, &row)) return false;
  run.desk().Click(col, row);
  if (!run.desk().WaitIdle(kWaitMs)) return false;
  run.desk().Key(VK_F2);
  return WaitEditField(run, w);
}

bool EditByAltClick(ProgramRun& run, const DirWindow& w, const std::string& name) {
  int col = 0;
  int row = 0;
  if (!run.desk().WaitIdle(kWaitMs) || !FindOnScreen(run, name, &col, &row)) return false;
  run.desk().Click(col, row, 1, KC_ALT);
  return WaitEditField(run, w);
}

// The field is a child of the container while a name is being edited; NULLHANDLE therefore means
// that no edit is open.
HWND EditField(const DirWindow& w) { return WinWindowFromID(w.hwndCnr, CID_MLE); }

std::string EditText(const DirWindow& w) {
  char sz[1024] = {0};
  WinQueryWindowText(EditField(w), sizeof sz, sz);
  return sz;
}

void ReplaceEditText(ProgramRun& run, const DirWindow& w, const std::string& text) {
  run.desk().Key(VK_END);
  // Counts characters, not bytes, because one Backspace removes a whole character: an "é" of two
  // bytes needs one key.
  for (size_t n = plat::testing::CharacterCount(EditText(w)); n > 0; n--)
    run.desk().Key(VK_BACKSPACE);
  run.desk().Type(text);
}

bool RenameByKeys(ProgramRun& run, const DirWindow& w, const std::string& name,
                  const std::string& newName) {
  return EditByF2(run, w, name) && TypeAndEnter(run, w, newName);
}

// True means that the edit ended or that a report came up; in the second case the caller still has
// to dismiss the report.
bool TypeAndEnter(ProgramRun& run, const DirWindow& w, const std::string& newName) {
  ReplaceEditText(run, w, newName);
  run.desk().Key(VK_ENTER);
  // A report holds the user-interface thread in its message box until it is dismissed.
  return run.desk().WaitFor(
      [&] { return !run.desk().MessageBoxes().empty() || EditField(w) == NULLHANDLE; }, kWaitMs);
}

// Renames through container messages, without keys or mouse. They are sent from the calling
// thread, so a report raised by the change blocks this call until another thread dismisses it.
void EditRecordName(const DirWindow& w, PCNRITEM pci, const std::string& newName) {
  // The record is shown first, as the user would show it: every record above it expanded.
  std::vector<PCNRITEM> above;
  for (PCNRITEM p = pci;;) {
    p = (PCNRITEM)PVOIDFROMMR(
        WinSendMsg(w.hwndCnr, CM_QUERYRECORD, MPFROMP(p), MPFROM2SHORT(CMA_PARENT, CMA_ITEMORDER)));
    if (p == nullptr || p == (PCNRITEM)-1) break;
    above.push_back(p);
  }
  // The parents were gathered from the inside out, so they are expanded in reverse: for A/B/C/leaf
  // the list is C, B, A and the order is A, B, C.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    WinSendMsg(w.hwndCnr, CM_EXPANDTREE, MPFROMP(*it), MPVOID);
  }
  CNREDITDATA ced{};
  ced.cb = sizeof ced;
  ced.hwndCnr = w.hwndCnr;
  ced.pRecord = (PRECORDCORE)pci;
  if (!WinSendMsg(w.hwndCnr, CM_OPENEDIT, MPFROMP(&ced), MPVOID)) {
    ADD_FAILURE() << "no edit of " << newName;
    return;
  }
  WinSetWindowText(WinWindowFromID(w.hwndCnr, CID_MLE), newName.c_str());
  WinSendMsg(w.hwndCnr, CM_CLOSEEDIT, MPVOID, MPVOID);
}

// Dismisses the topmost report and waits until it is gone; returns its text.
static std::string DismissReport(ProgramRun& run) {
  auto boxes = run.desk().MessageBoxes();
  if (boxes.empty()) return "";
  const HWND hwndBox = boxes.back().hwnd;
  run.desk().DismissMessageBox();
  run.desk().WaitFor(
      [&] {
        for (const auto& box : run.desk().MessageBoxes()) {
          if (box.hwnd == hwndBox) return false;
        }
        return true;
      },
      kWaitMs);
  return boxes.back().text;
}

// Waits for idle before each look, so a report raised after the previous one was dismissed is
// taken too. The texts come in the order of dismissal.
std::vector<std::string> TakeReports(ProgramRun& run) {
  std::vector<std::string> texts;
  while (run.desk().WaitIdle(kWaitMs) && !run.desk().MessageBoxes().empty()) {
    texts.push_back(DismissReport(run));
  }
  return texts;
}

// Runs fn on a second thread because a send inside it does not return while a report is open, and
// this thread must be free to dismiss it. Returns the texts of the reports.
std::vector<std::string> AnsweringReports(ProgramRun& run, const std::function<void()>& fn) {
  std::vector<std::string> texts;
  std::atomic<bool> fDone{false};
  std::thread th([&] {
    OnPeer(fn);
    fDone = true;
  });
  while (!fDone) {
    if (!run.desk().WaitFor([&] { return fDone || !run.desk().MessageBoxes().empty(); }, kWaitMs)) {
      ADD_FAILURE() << "the call did not end";
      break;
    }
    if (!fDone) texts.push_back(DismissReport(run));
  }
  // The thread uses fDone and fn by reference, so it must end before this function returns, after
  // a time-out too.
  th.join();
  return texts;
}

}  // namespace talvero_test
