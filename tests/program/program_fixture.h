// Shared helpers of the program's tests: fixture directory trees in private temp dirs, a test
// thread that talks to the program's windows through the API, and one run of the program on the
// test desktop.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/failpoints.h"
#include "support/peer.h"
#include "support/temp_tree.h"
#include "talvero.h"
#include "test_desktop.h"

namespace talvero_test {

// Generous limits: they only guard against hangs (sanitizer builds are slow).
constexpr int kWaitMs = 60000;

using test_support::FailpointTest;

// Arms the call name so that every call is counted (plat::testing::failpoints::Reached) and none
// fails.
void CountCalls(const char* name);

using test_support::TempTree;

// The program's own notation of a host path: drive C: is the host's root.
std::string ProgramPath(const std::string& hostPath);

// A program text as the desktop draws it: the program's "\" as "/", the drive prefix "C:" where
// a path begins (at the start, after a blank, "[" or a line end) as nothing, a host name's
// backslash stand-in as "\".
std::string Shown(const std::string& programText);

// The title of a window on dir once its fill has ended.
std::string FilledTitle(const std::string& dir);

using test_support::OnPeer;
using test_support::Peer;

// Runs fn as a user-interface thread with an anchor block and a queue on the desktop. Message
// boxes it raises are shown to `answer` on the test thread and dismissed, until fn returns.
void RunUi(plat::testing::TestDesktop& desk, const std::function<void()>& fn,
           const std::function<void(const std::string&)>& answer = nullptr);

struct DirWindow {
  HWND hwndFrame = NULLHANDLE;
  HWND hwndClient = NULLHANDLE;
  HWND hwndCnr = NULLHANDLE;
  ULONG id = 0;
  std::string title;
  std::string dir;  // the directory a filled title names; empty while the title names none
};

// The records below parent (NULL: the top level) in item order.
std::vector<PCNRITEM> Children(HWND hwndCnr, PCNRITEM pciParent);
std::vector<std::string> ChildNames(HWND hwndCnr, PCNRITEM pciParent);
PCNRITEM ChildNamed(HWND hwndCnr, PCNRITEM pciParent, const std::string& name);
// All records of the container, depth first.
std::vector<PCNRITEM> AllRecords(HWND hwndCnr);
std::string Name(PCNRITEM pci);

// The records of the container with every bit of `attr` (CRA_SELECTED, CRA_SOURCE), in item
// order over the whole tree.
std::vector<PCNRITEM> RecordsWith(HWND hwndCnr, ULONG attr);
// Their names, and the names of the records whose fSelected mark is set.
std::vector<std::string> NamesWith(HWND hwndCnr, ULONG attr);
std::vector<std::string> MarkedNames(HWND hwndCnr);
// The window's INSTANCE as it is now (a copy, read on a thread that has just talked to the
// window, so that everything the window did before is seen).
INSTANCE InstanceOf(const DirWindow& w);

// One item of a menu as the menu control holds it, with the items of its submenu.
struct MenuEntry {
  std::string text;
  USHORT id = 0;
  USHORT style = 0;
  USHORT attr = 0;
  std::vector<MenuEntry> items;
  bool operator==(const MenuEntry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const MenuEntry& e);
// The items of a menu window in order, submenus included. Sends to the menu: call it on a
// thread with a message queue (the menu's own, or one of OnPeer's).
std::vector<MenuEntry> MenuEntries(HWND hwndMenu);
std::vector<USHORT> IdsOf(const std::vector<MenuEntry>& items);

// One run of the program (TalveroMain) on a headless desktop.
class ProgramRun {
 public:
  explicit ProgramRun(std::vector<std::string> args);
  ~ProgramRun();

  plat::testing::TestDesktop& desk() { return desk_; }

  // The program's directory windows, in the desktop's order.
  std::vector<DirWindow> Windows();
  bool WaitWindowCount(size_t n, int timeoutMs = kWaitMs);
  // Waits for a window whose title is exactly this text; returns it (hwndFrame 0 on time-out).
  DirWindow WaitTitle(const std::string& title, int timeoutMs = kWaitMs);
  // Waits for the window on dir whose fill has ended (hwndFrame 0 on time-out).
  DirWindow WaitFilled(const std::string& dir, int timeoutMs = kWaitMs);
  // Enter on the top-level record name of a filled window; waits for the window it opens on
  // that directory to be filled (hwndFrame 0 on time-out).
  DirWindow OpenChild(const DirWindow& from, const std::string& name);
  // Of two windows, the one that is not w (of more, the last in the desktop's order).
  DirWindow OtherWindow(const DirWindow& w);
  std::string TitleOf(HWND hwndFrame);
  bool IsWindowGone(HWND hwndFrame);

  // Enter on a record of a window's container, as the user would press it.
  void Enter(const DirWindow& w, PCNRITEM pci);
  void PostClose(const DirWindow& w);
  void SendClose(const DirWindow& w);

  // The user at the container. Names are looked for where the window's container shows them.
  bool RecordCell(const DirWindow& w, const std::string& name, int* col, int* row);
  // A cell of the container that shows no record (its lower right corner).
  void EmptyCell(const DirWindow& w, int* col, int* row);
  // Button 1 on a record's name, with KC_CTRL or KC_SHIFT for extended selection.
  void ClickRecord(const DirWindow& w, const std::string& name, USHORT kc = 0);
  // Brings the window to the front and makes it the active one.
  void Activate(const DirWindow& w);
  // Sends WM_COMMAND as a menu choice (CMDSRC_MENU) or with another source.
  void Command(const DirWindow& w, USHORT idCommand, USHORT usSource = CMDSRC_MENU);

  // The window's context menu: the client's child FID_MENU while it is shown, else NULLHANDLE.
  HWND OpenMenu(const DirWindow& w);
  // The user asks for the context menu with button 2 over a record's name ("" for empty
  // space), or with Shift+F10 on the cursored record; returns the menu once it is open
  // (NULLHANDLE on time-out).
  HWND MenuByMouse(const DirWindow& w, const std::string& name);
  HWND MenuByKeyboard(const DirWindow& w);
  // Waits until the window's context menu is open; returns it (NULLHANDLE on time-out).
  HWND WaitMenuOpenFor(const DirWindow& w);
  // Waits until the window's context menu has ended and is gone.
  bool WaitMenuEnded(const DirWindow& w);
  // Esc ends the open menu with no command; true once it is gone.
  bool EscapeMenu(const DirWindow& w);
  // The open menu's items (empty when none is open).
  std::vector<MenuEntry> OpenMenuEntries(const DirWindow& w);

  bool WaitMessageBox(int timeoutMs = kWaitMs);
  std::string BoxText();
  // Waits for a message box, dismisses it as the user would and waits until it is gone; returns
  // its text ("" on time-out).
  std::string AnswerBox(int timeoutMs = kWaitMs);
  // Waits for the program to end; returns its status, or -1 on time-out.
  int Join(int timeoutMs = kWaitMs);

 private:
  plat::testing::TestDesktop desk_;
  std::vector<std::unique_ptr<NOTIFYRECORDENTER>> entered_;  // alive until handled
  bool joined_ = false;
};

// A fixture tree made by `make`, the program run on it and its first window once filled (its
// hwndFrame is 0 if the fill did not end in time). `make` runs before the program starts: what
// a test arms for the run (failpoints, call counts) goes there too.
struct RunOnTree {
  explicit RunOnTree(const std::function<void(TempTree&)>& make);
  // Closes every window of the program and waits for its end; its status (-1 on time-out).
  int Close();

  TempTree tree;
  std::string dir;
  ProgramRun run;
  DirWindow w;
};

// ---------------------------------------------------------------- editing names in place

// Where the ASCII text begins on the screen (false when it is not shown).
bool FindOnScreen(ProgramRun& run, const std::string& text, int* col, int* row);
// How often the ASCII text is shown on the screen.
int CountOnScreen(ProgramRun& run, const std::string& text);
// Starts the direct edit of the record whose name is shown, as a user does: a click on it (the
// cursor and the focus go there) and F2, or an Alt+click on it. False when it is not shown or
// no edit field opened.
bool EditByF2(ProgramRun& run, const DirWindow& w, const std::string& name);
bool EditByAltClick(ProgramRun& run, const DirWindow& w, const std::string& name);
// The edit field of the window's container (NULLHANDLE when no edit is open), and its text.
HWND EditField(const DirWindow& w);
std::string EditText(const DirWindow& w);
// In the open edit field: erases the text and types the new one (ASCII or UTF-8).
void ReplaceEditText(ProgramRun& run, const DirWindow& w, const std::string& text);
// In the open edit field: the new text typed in place of the old, then Enter; waits until the
// edit has ended or a report is shown.
bool TypeAndEnter(ProgramRun& run, const DirWindow& w, const std::string& newName);
// An edit by F2 of the shown name, then TypeAndEnter. False when the edit could not be started.
bool RenameByKeys(ProgramRun& run, const DirWindow& w, const std::string& name,
                  const std::string& newName);

// Renames the record through the container's own direct edit, as F2, typing and Enter do, once
// the records above it are expanded: CM_OPENEDIT (CN_BEGINEDIT), the typed text, CM_CLOSEEDIT
// (CN_ENDEDIT). Sends to the container: call it on a thread with a message queue (OnPeer's, or
// AnsweringReports' to answer reports).
void EditRecordName(const DirWindow& w, PCNRITEM pci, const std::string& newName);

// Dismisses the reports shown until the program is idle without one; returns their texts in
// the order they came.
std::vector<std::string> TakeReports(ProgramRun& run);
// Runs fn on a peer thread (OnPeer) and answers the reports shown meanwhile; returns their
// texts in order.
std::vector<std::string> AnsweringReports(ProgramRun& run, const std::function<void()>& fn);

}  // namespace talvero_test
