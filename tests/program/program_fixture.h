// Shared helpers of the program's tests: fixture directory trees in private temp dirs, a test
// thread that talks to the program's windows through the API, and one run of the program on the
// test desktop.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "talvero.h"
#include "testing/test_desktop.h"

namespace talvero_test {

// Generous limits: they only guard against hangs (sanitizer builds are slow).
constexpr int kWaitMs = 60000;

// Tests that arm failpoints: whatever a test leaves armed is disarmed after it, also when a
// failed assertion ends it early.
class FailpointTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::failpoint::DisarmAll(); }
};

// Arms the call name so that every call is counted (plat::failpoint::Reached) and none fails.
void CountCalls(const char* name);

// A private directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
  void Dir(const std::string& rel) const;
  void File(const std::string& rel, size_t cb = 0) const;
  // n files named prefix0000 .. in the directory rel.
  void Files(const std::string& rel, int n, const std::string& prefix = "f") const;

 private:
  std::string root_;
};

// The program's own notation of a host path: drive C: is the host's root.
std::string ProgramPath(const std::string& hostPath);

// The title of a window on dir once its fill has ended.
std::string FilledTitle(const std::string& dir);

// Gives the calling test thread an anchor block and a message queue, so that it can send
// messages to the program's windows.
class Peer {
 public:
  Peer();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  HAB hab() const { return hab_; }

 private:
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

// Runs f on a short-lived thread of its own that has an anchor block and a message queue, and
// returns its result. The test thread itself never gets a queue: the desktop's idle wait counts
// every thread with a queue that is not waiting for messages as busy.
template <class F>
auto OnPeer(F f) -> decltype(f()) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    std::thread th([&] {
      Peer p;
      f();
    });
    th.join();
  } else {
    R r{};
    std::thread th([&] {
      Peer p;
      r = f();
    });
    th.join();
    return r;
  }
}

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

  bool WaitMessageBox(int timeoutMs = kWaitMs);
  std::string BoxText();
  // Waits for the program to end; returns its status, or -1 on time-out.
  int Join(int timeoutMs = kWaitMs);

 private:
  plat::testing::TestDesktop desk_;
  std::vector<std::unique_ptr<NOTIFYRECORDENTER>> entered_;  // alive until handled
  bool joined_ = false;
};

// ---------------------------------------------------------------- a program on a fresh tree

// Sends the window's client the command as a menu choice sends it (WM_COMMAND, CMDSRC_MENU).
void Command(const DirWindow& w, USHORT idCommand);

// A fresh tree that `make` fills, the program run on its root (in the program's notation) and
// its first window once filled (hwndFrame 0 on time-out).
struct ProgramOnTree {
  explicit ProgramOnTree(const std::function<void(const TempTree&)>& make);
  TempTree t;
  const std::string dir;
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

// Dismisses the reports shown until the program is idle without one; returns their texts in
// the order they came.
std::vector<std::string> TakeReports(ProgramRun& run);
// Runs fn on a peer thread (OnPeer) and answers the reports shown meanwhile; returns their
// texts in order.
std::vector<std::string> AnsweringReports(ProgramRun& run, const std::function<void()>& fn);

}  // namespace talvero_test
