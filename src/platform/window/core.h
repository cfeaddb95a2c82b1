// The window core's own structures, shared by window/ and message/ only.
//
// Who owns what:
// - Desktop::mutex (the desktop lock, taken with DesktopLock) guards the window tree: the handle
//   table, every Window's fields except those marked otherwise, focus, activation, capture, the
//   pointer position and the enumerations. It is never held while a window procedure runs,
//   while a thread waits for another, nor while a surface lock is taken.
// - A queue's lock guards its sent, posted and input messages, its invalid windows and its
//   waiting flag (see Queue). It is never held together with the desktop lock or with another
//   queue's lock.
// - A window's ControlData and surface contents belong to the window's own thread.
// - The anchor blocks are in the anchor registry, a guarded state (message/anchor.cpp); the
//   last error of an anchor block is an atomic that any thread may set.
// - Every process-wide state, the desktop among them, is built on first use and never destroyed
//   (internal/guarded.h; docs/platform-core.md lists them with their guards).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/guarded.h"
#include "internal/platform.h"
#include "internal/thread_safety.h"
#include "pmapi.h"

namespace plat::core {

using Clock = std::chrono::steady_clock;

// A window invalid for longer than this is painted even while sends keep coming.
constexpr auto kPaintStarveLimit = std::chrono::milliseconds(30);

class Queue;

// ---------------------------------------------------------------- anchor blocks
struct AnchorBlock {
  HAB hab = NULLHANDLE;
  std::thread::id thread;
  std::atomic<ERRORID> error{0};
};

// ---------------------------------------------------------------- sent messages
// The place a sender waits for its reply: its queue's lock and condition, or a thread-local pair
// for a thread without a queue.
struct Waiter {
  Mutex mutex;
  std::condition_variable cv;
};

// One cross-thread send. Lives on the sender's stack until `done`; linked into the target
// queue's list of sent messages meanwhile (no allocation per send). `done`, `result` and `error`
// are written under waiter->mutex by whoever completes the send.
struct SendPacket {
  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;
  ERRORID error = 0;
  bool done = false;
  Waiter* waiter = nullptr;
  std::atomic<ERRORID>* errorSink = nullptr;  // the sender's: errors while serving land here
  HMQ senderQueue = NULLHANDLE;               // the sender's queue (container record leases)
  SendPacket* next = nullptr;
};

// ---------------------------------------------------------------- message queues
struct InvalidEntry {
  HWND hwnd;
  Clock::time_point since;  // painted from then on: now, or later for a paint that may wait
};

// What a message loop lets through: one window (every window when 0) and a range of messages
// (every message when both ends are 0). Sent messages are never filtered.
struct MsgFilter {
  HWND hwnd = NULLHANDLE;
  ULONG first = 0;
  ULONG last = 0;
  bool Matches(HWND h, ULONG msg) const {
    if (hwnd != NULLHANDLE && h != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
  }
};

// What Queue::Next found: a message, nothing (when not waiting), or a stop asked for.
enum class Got { Message, Nothing, Stopped };

// A thread's message queue: the sends waiting to be served, the posted and the input messages,
// and the windows waiting to be painted. Only the queue touches its lists.
//
// Who may do what:
// - hmq, hab and owner are fixed at creation; any thread reads them without a lock.
// - The queue lock (sig_.mutex) guards every other field. It is never held together with the
//   desktop lock or another queue's lock, and never while a window procedure runs: Next and
//   AwaitReply let go of it to serve a send.
// - Any thread pushes sends, posts, invalidates and validates. Only the owner takes messages
//   (Next, AwaitReply, RepostQuit) and closes the queue (Close).
//
// Invariants, under the lock:
// - sentHead_ and sentTail_ are both null or both set, sentTail_->next is null, and a packet is
//   in at most one queue's list. A packet taken out is completed by whoever took it.
// - Once closed (alive_ false) the queue refuses sends and posts and holds nothing.
// - waiting_ is true only while the owner sleeps in Next with nothing it may take; wakeBy_ is
//   then the latest time it wakes by itself (Clock::time_point::max() when it waits for a
//   signal only).
// - invalid_ names each window once, in the order the windows became invalid; an entry whose
//   time lies ahead is not painted before it.
//
// Next is defined in getmsg.cpp and AwaitReply in send.cpp, beside the rules they follow; every
// other member in queue.cpp.
class Queue {
 public:
  Queue(HMQ hmqIn, HAB habIn, std::thread::id ownerIn) : hmq(hmqIn), hab(habIn), owner(ownerIn) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const HMQ hmq;
  const HAB hab;
  const std::thread::id owner;

  // Where a send made on the owner's thread waits for its reply: the queue's own lock and
  // condition, so that the sender wakes for a reply and for a send to serve alike.
  Waiter* ReplyWaiter() { return &sig_; }

  // Each of these takes the queue lock itself.
  bool PushSent(SendPacket* p);  // false when the queue is gone
  bool Post(const QMSG& m);      // a posted message; false when the queue is gone
  // A posted notice that says only that something changed (its parameters carry nothing): one
  // waiting is enough, so a second is dropped; and it wakes the owner only when the owner would
  // otherwise sleep longer than `within` (it is taken at the owner's next wake).
  bool PostNotice(const QMSG& m, Clock::duration within);
  bool PostInput(const QMSG& m);  // an input message; false when the queue is gone
  // Puts back a WM_QUIT that a modal loop took, ahead of everything else, for the loop around it.
  void RepostQuit(const QMSG& quit);
  void Invalidate(HWND hwnd);
  // Invalidates the window for a paint no earlier than `due`; an earlier invalidation stands.
  void InvalidateFrom(HWND hwnd, Clock::time_point due);
  void Validate(HWND hwnd);
  bool IsInvalid(HWND hwnd);
  // Takes out every waiting send to hwnd (all of them when hwnd is 0).
  SendPacket* TakeSent(HWND hwnd);
  void RemovePosted(HWND hwnd);  // its posted and input messages, and its paint
  // Closes the queue for good: from now on it refuses sends and posts; what it held is dropped
  // and the sends still waiting are handed back, to be failed.
  SendPacket* Close();
  // Closed, or the owner waits with nothing sent, posted, queued as input or invalid.
  bool Idle();
  int SentCount();  // the sends waiting to be served

  // On the owner's thread. The next message the filter lets through, serving sends meanwhile
  // (WinGetMsg's order); `stop`, when given, is asked after each send served.
  Got Next(const MsgFilter& f, bool remove, bool wait, QMSG* out,
           const std::function<bool()>* stop);
  // On the owner's thread: waits for the reply to `p`, serving the sends that arrive meanwhile.
  void AwaitReply(const SendPacket& p);

 private:
  // Takes the lock, then adds to the list named (posted_ or input_).
  bool Append(std::deque<QMSG> Queue::*list, const QMSG& m);
  // Under the queue lock.
  SendPacket* PopSent() PLAT_REQUIRES(sig_.mutex);  // the first waiting send, or nullptr
  void EraseInvalid(HWND hwnd) PLAT_REQUIRES(sig_.mutex);
  bool TakePaint(const MsgFilter& f, bool remove, bool overdueOnly, QMSG* out)
      PLAT_REQUIRES(sig_.mutex);
  // How long the owner may sleep while windows wait to be painted that it may not take yet.
  Clock::duration PaintWait() PLAT_REQUIRES(sig_.mutex);

  Waiter sig_;  // the queue lock, and the condition the owner waits on
  bool alive_ PLAT_GUARDED_BY(sig_.mutex) = true;
  bool waiting_ PLAT_GUARDED_BY(sig_.mutex) = false;
  Clock::time_point wakeBy_ PLAT_GUARDED_BY(sig_.mutex);
  SendPacket* sentHead_ PLAT_GUARDED_BY(sig_.mutex) = nullptr;
  SendPacket* sentTail_ PLAT_GUARDED_BY(sig_.mutex) = nullptr;
  std::deque<QMSG> posted_ PLAT_GUARDED_BY(sig_.mutex);
  std::deque<QMSG> input_ PLAT_GUARDED_BY(sig_.mutex);
  std::vector<InvalidEntry> invalid_ PLAT_GUARDED_BY(sig_.mutex);
};

// A message as a queue holds it, stamped with the time it was made.
QMSG MakeQmsg(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr,
              POINTL ptl = POINTL{0, 0});

// Completes a send: stores the outcome and wakes the sender.
void CompleteSend(SendPacket* p, MRESULT result, ERRORID error);
// Completes every packet of a list with 0 and the error.
void FailSends(SendPacket* list, ERRORID error);

// ---------------------------------------------------------------- windows
struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbData = 0;
  bool system = false;
};

// The class registered under this name (a copy), or false.
bool LookupClass(PCSZ name, WindowClass* out);

struct Window {
  HWND hwnd = NULLHANDLE;
  std::shared_ptr<Queue> queue;  // the owning thread's queue; fixed at creation
  PFNWP proc = nullptr;
  std::string className;
  ULONG classStyle = 0;
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  std::vector<HWND> children;  // bottom of the z-order first
  ULONG style = 0;
  USHORT id = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // pixels, relative to the parent's lower-left corner
  std::string text;
  uintptr_t user = 0;        // QWL_USER
  std::vector<ULONG> words;  // window-data slots after QWL_USER, 4 bytes each
  std::shared_ptr<SurfaceBox> surface;
  std::unique_ptr<ControlData> control;  // the pointer under the desktop lock; the object is the
                                         // window thread's
  bool overlay = false;
  uint64_t overlaySeq = 0;  // overlays shown later are drawn above
  bool destroying = false;  // WM_DESTROY has been or is being sent
};

struct Enumeration {
  std::vector<HWND> windows;
  size_t next = 0;
};

// The desktop lock: the mutex of DesktopState(), named by one expression wherever the analysis
// (internal/thread_safety.h) asks for it, however the desktop was reached.
Mutex& DesktopMutex();

// The desktop: DesktopState(). Its mutex is the desktop lock, which every function below that
// says so expects its caller to hold.
struct Desktop {
  Desktop();
  Mutex mutex;  // the desktop lock

  struct Slot {
    uint32_t gen = 1;
    std::unique_ptr<Window> window;
  };
  std::vector<Slot> slots PLAT_GUARDED_BY(DesktopMutex());
  std::vector<uint32_t> freeSlots PLAT_GUARDED_BY(DesktopMutex());  // most recently freed last

  Window desktop PLAT_GUARDED_BY(DesktopMutex());  // HWND_DESKTOP: parent of every top-level window
  Window object
      PLAT_GUARDED_BY(DesktopMutex());  // HWND_OBJECT: parent of object windows, never shown

  HWND focus PLAT_GUARDED_BY(DesktopMutex()) = NULLHANDLE;
  HWND active PLAT_GUARDED_BY(DesktopMutex()) = NULLHANDLE;
  HWND capture PLAT_GUARDED_BY(DesktopMutex()) = NULLHANDLE;
  // The window that got the button press still held, if any.
  HWND pressed PLAT_GUARDED_BY(DesktopMutex()) = NULLHANDLE;
  bool pointerSet PLAT_GUARDED_BY(DesktopMutex()) = false;
  POINTL pointer PLAT_GUARDED_BY(DesktopMutex()){0, 0};
  uint64_t overlayCounter PLAT_GUARDED_BY(DesktopMutex()) = 0;
  ULONG nextEnum PLAT_GUARDED_BY(DesktopMutex()) = 1;
  std::vector<std::pair<HENUM, Enumeration>> enums PLAT_GUARDED_BY(DesktopMutex());
};

Desktop& DesktopState();  // built on first use, never destroyed
inline Mutex& DesktopMutex() { return DesktopState().mutex; }

// What a function that expects its caller to hold the desktop lock says it requires.
#define PLAT_REQUIRES_DESKTOP PLAT_REQUIRES(::plat::core::DesktopMutex())

// Holds the desktop lock for its scope.
class PLAT_SCOPED_CAPABILITY DesktopLock {
 public:
  DesktopLock() PLAT_ACQUIRE(DesktopMutex()) : lock_(DesktopMutex()) {}
  ~DesktopLock() PLAT_RELEASE() {}
  DesktopLock(const DesktopLock&) = delete;
  DesktopLock& operator=(const DesktopLock&) = delete;

 private:
  MutexLock lock_;
};

// Handle table; the desktop lock must be held.
// Also HWND_DESKTOP and HWND_OBJECT; nullptr for a stale handle.
Window* Find(HWND hwnd) PLAT_REQUIRES_DESKTOP;
Window* FindReal(HWND hwnd) PLAT_REQUIRES_DESKTOP;  // only windows of the table
// What a call does with HWND_DESKTOP and HWND_OBJECT: takes them as the windows they are, takes
// them for invalid handles, or refuses them as a parameter it cannot apply to them.
enum class Roots { Found, Invalid, Refused };
// The window, or nullptr with the call's error recorded (PMERR_INVALID_HWND for a stale handle).
Window* FindOrFail(HWND hwnd, Roots roots = Roots::Found) PLAT_REQUIRES_DESKTOP;
HWND Allocate(std::unique_ptr<Window> w) PLAT_REQUIRES_DESKTOP;
std::unique_ptr<Window> Release(HWND hwnd) PLAT_REQUIRES_DESKTOP;
bool IsRoot(HWND hwnd);  // HWND_DESKTOP or HWND_OBJECT

// Tree helpers; the desktop lock must be held.
void Unlink(Window& w) PLAT_REQUIRES_DESKTOP;
void LinkAt(Window& parent, HWND child, HWND insertBehind) PLAT_REQUIRES_DESKTOP;
bool IsDescendant(HWND hwnd, HWND ancestor) PLAT_REQUIRES_DESKTOP;  // hwnd == ancestor counts
HWND TopLevelOf(HWND hwnd) PLAT_REQUIRES_DESKTOP;       // the ancestor whose parent is the desktop
bool IsShown(const Window& w) PLAT_REQUIRES_DESKTOP;    // visible, and every ancestor too
bool InOverlay(const Window& w) PLAT_REQUIRES_DESKTOP;  // w or an ancestor is an overlay

// Geometry; the desktop lock must be held. The screen size is read before locking.
struct ScreenSize {
  int cols;
  int rows;
};
ScreenSize CurrentScreen()
    PLAT_EXCLUDES(DesktopMutex());  // reads the display; call without the desktop lock
void AbsoluteOrigin(const Window& w, LONG* x, LONG* y) PLAT_REQUIRES_DESKTOP;  // desktop pixels
CellRect ScreenCellsOf(const Window& w, const ScreenSize& s) PLAT_REQUIRES_DESKTOP;
// The screen's height changed by `rowsAdded` rows (negative: it shrank). The terminal grows and
// shrinks at its bottom while desktop pixels count from the bottom, so every top-level window's y
// changes by the same height: each keeps its rows counted from the top of the screen. Takes
// the desktop lock itself; no WM_MOVE, since nothing moved where the user looks.
void KeepTopLevelRows(int rowsAdded) PLAT_EXCLUDES(DesktopMutex());

// ---------------------------------------------------------------- threads
// What the core keeps per thread.
struct ThreadCtx {
  std::shared_ptr<AnchorBlock> ab;
  std::shared_ptr<Queue> queue;
  std::atomic<ERRORID> looseError{0};  // errors of a thread without an anchor block
  // The serving state: changed only through a ServingScope, which restores it.
  std::atomic<ERRORID>* sink = nullptr;  // where SetLastError writes now
  HMQ servingFor = NULLHANDLE;           // the sender whose message the procedure serves now
  Waiter waiter;                         // for sends from a thread without a queue
  bool begun = false;                    // inside ThreadBegin/ThreadEnd
  bool countedBusy = false;              // counted by AllIdle as a busy thread without a queue
  ~ThreadCtx();
  std::atomic<ERRORID>* OwnSink() { return ab ? &ab->error : &looseError; }
};
ThreadCtx& Ctx();

// Sets this thread's serving state (where errors go, whose send it serves) for the scope's life
// and puts back the one before on every way out, so nested serving unwinds in order.
class ServingScope {
 public:
  ServingScope(ThreadCtx& ctx, std::atomic<ERRORID>* sink, HMQ sender)
      : ctx_(ctx), savedSink_(ctx.sink), savedSender_(ctx.servingFor) {
    ctx_.sink = sink;
    ctx_.servingFor = sender;
  }
  ~ServingScope() {
    ctx_.sink = savedSink_;
    ctx_.servingFor = savedSender_;
  }
  ServingScope(const ServingScope&) = delete;
  ServingScope& operator=(const ServingScope&) = delete;

 private:
  ThreadCtx& ctx_;
  std::atomic<ERRORID>* const savedSink_;
  const HMQ savedSender_;
};

// Calls the window's procedure on this thread (nothing when the window is gone).
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSendMsg without its failpoint, for the core's own notifications: a direct call for a window
// of this thread, a send through the queue for another thread's.
MRESULT SendInternal(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sends to a window of this thread, posts to a window of another thread.
void Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Serves one sent message on this (the receiving) thread.
void Serve(SendPacket* p);

// The queue of the window, or nullptr.
std::shared_ptr<Queue> QueueOf(HWND hwnd);
// Invalidates a window (and its descendants when `children`) in its thread's queue.
void InvalidateWindow(HWND hwnd, bool children);
// Destroys every window of the queue (on its thread), before the queue goes.
void DestroyWindowsOf(Queue* q);
// Anchor registry.
std::shared_ptr<AnchorBlock> FindAnchor(HAB hab);
// Queue registry for AllIdle.
void RegisterQueue(const std::shared_ptr<Queue>& q);
void UnregisterQueue(Queue* q);
// Counts (or stops counting) this thread as busy while it has no queue.
void CountBusy(ThreadCtx& ctx, bool busy);
// Runs the hooks registered with OnQueueEnd for the queue `hmq`.
void RunQueueEndHooks(HMQ hmq);
// Tears down this thread's queue: its windows, its waiting sends.
void TearDownQueue();
void TearDownAnchor();

// Records an error and returns the value given (for one-line failure returns).
template <class T>
T Fail(ERRORID err, T value) {
  SetLastError(err);
  return value;
}

// Takes a window out of the tree and frees its handle without any message: its waiting senders
// get PMERR_WINDOW_DESTROYED, its queued messages go, its control data is destroyed here.
void Discard(HWND hwnd);

// Activation and focus (window/focus.cpp).
// Activates a top-level window; unless the focus lies inside it afterwards, it goes to
// `focusTo` (the window itself when 0).
void Activate(HWND top, HWND focusTo = NULLHANDLE);
// After a destruction: when the active window went, the topmost shown frame left takes over.
void AfterDestroy(bool activeGone);

// Milliseconds since the core started, for QMSG.time.
ULONG NowMs();

}  // namespace plat::core
