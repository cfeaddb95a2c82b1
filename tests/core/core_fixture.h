// Shared helpers of the window core's tests: threads that join the window system and run tasks
// on themselves, and a window class that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/control_class.h"
#include "core/control_hooks.h"
#include "core/focus_loan.h"
#include "core/geometry.h"
#include "core/idle.h"
#include "core/input.h"
#include "core/layers.h"
#include "core/paint_scope.h"
#include "display/surface.h"
#include "pmapi.h"
#include "support/message_log.h"
#include "support/peer.h"
#include "support/printers.h"
#include "support/ui_jobs.h"
#include "test_desktop.h"

namespace core_test {

// Hang guard for every wait of these tests.
constexpr auto kGuard = std::chrono::seconds(20);
constexpr int kGuardMs = 20000;

// How each message reached a recording window (support/message_log.h); a recorder notes the
// window's name and the message, not its parameters.
using test_support::Arrival;
using test_support::Came;

// What recording windows were told, in order, across threads: the lines they log and every
// message as it came.
struct Log {
  std::mutex mutex;  // guards lines
  std::vector<std::string> lines;
  test_support::MessageLog arrivals;
  void Add(std::string line);
  std::vector<std::string> Take();
  bool Has(const std::string& line);
};
Log& TheLog();

// A class whose windows log "<name>:<event>" for WM_CREATE (as "create"), WM_DESTROY
// ("destroy"), WM_PAINT ("paint", painted through WinDefWindowProc), WM_SIZE, WM_CHAR
// ("char:<code point>") and WM_BUTTON1DOWN ("down:<x>,<y>"), and answer WM_USER + 1 with mp1 + 1.
// The name is the window text given at creation.
constexpr PCSZ kRecorder = "CoreTestRecorder";
constexpr ULONG kMsgEcho = WM_USER + 1;
// A procedure for tests to set per case: called first for every message of a recorder window;
// answering true with *result stops the default handling.
using Hook = std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT*)>;
void SetHook(Hook hook);

// A thread with its anchor block, queue and message loop (which notes the posted message it
// dispatches, so that its recorder windows tell a post from a send); Run executes a task on it (a
// job of support/ui_jobs.h) and returns when the task is done.
class UiThread {
 public:
  UiThread();
  ~UiThread();  // quits the loop and joins
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  HAB hab() const { return hab_; }
  HMQ hmq() const { return hmq_; }
  std::thread::id id() const { return thread_.get_id(); }
  void Run(const std::function<void()>& task);
  template <class T>
  T Get(const std::function<T()>& task) {
    T value{};
    Run([&] { value = task(); });
    return value;
  }
  // Makes a recorder window on this thread (a child of `parent`, HWND_DESKTOP by default).
  HWND MakeWindow(const std::string& name, HWND parent = HWND_DESKTOP, ULONG style = 0,
                  ULONG id = 0);
  // Ends the loop without waiting for the thread; Join waits.
  void Quit();
  void Join();

 private:
  std::thread thread_;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HWND runner_ = NULLHANDLE;  // the thread's job window
  bool joined_ = false;
};

using test_support::OnPeer;
using test_support::Peer;

// Every test gets a headless desktop (the display starts with the first anchor block).
class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;
  plat::testing::TestDesktop desk{80, 25};
};

}  // namespace core_test
