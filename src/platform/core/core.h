// The window core's own structures, shared by window/ and message/ only.
//
// Who owns what:
// - The desktop lock, DesktopState()'s, guards the window tree: the handle table, every Window's
//   fields except those marked otherwise, focus, activation, capture, the pointer position and
//   the enumerations. A function that needs them takes the locked `Desktop&` as a parameter.
//   The lock is never held while a window procedure runs, while a thread waits for another, nor
//   while a surface lock is taken.
// - A queue's lock guards its sent, posted and input messages, its invalid windows and its
//   waiting flag (see Queue). It is never held together with the desktop lock or with another
//   queue's lock.
// - A window's ControlData and surface contents belong to the window's own thread.
// - The anchor blocks are in the anchor registry, a guarded state (core/anchor.cpp); the
//   last error of an anchor block is an atomic that any thread may set.
// - Every process-wide state, the desktop among them, is built on first use and never destroyed
//   (internal/guarded.h; docs/platform-core.md lists them with their guards).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/control_class.h"
#include "core/control_hooks.h"
#include "core/doorbell.h"
#include "core/geometry.h"
#include "core/idle.h"
#include "core/input.h"
#include "core/last_error.h"
#include "core/layers.h"
#include "core/paint_scope.h"
#include "internal/guarded.h"
#include "internal/surface_box.h"
#include "internal/thread_safety.h"
#include "pmapi.h"

namespace plat::core {

using Clock = std::chrono::steady_clock;

// What a thread writes often is kept this far from what another thread writes often.
constexpr size_t kCacheLine = 64;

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
// One cross-thread send. Lives on the sender's stack until it is finished; linked into the target
// queue's list of sent messages meanwhile (no allocation per send).
//
// Completing takes no lock: whoever completes the send (CompleteSend) writes `result` and
// `error`, publishes them by setting `state` to Answered, rings the sender's bell and last sets
// Finished. The sender reads the outcome once it sees Answered and leaves (and its stack, with the
// packet, may go) only at Finished, when the completer touches neither the packet nor the bell
// any more.
struct SendPacket {
  enum State : uint32_t { Pending, Answered, Finished };

  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;              // written before `state` leaves Pending, read after
  ERRORID error = 0;                     // likewise
  std::atomic<uint32_t> state{Pending};  // atomic: the completer stores, the sender loads
  Doorbell* bell = nullptr;  // the sender's: its queue's bell, or its thread's without a queue
  std::atomic<ERRORID>* errorSink = nullptr;  // the sender's: errors while serving land here
  HMQ senderQueue = NULLHANDLE;               // the sender's queue (container record leases)
  // Written by the sender before it publishes the packet to the target queue (Queue::PushSent),
  // then under that queue's lock.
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
// - The queue lock (mutex_) guards every other field but the bell. It is never held together
//   with the desktop lock or another queue's lock, never while a window procedure runs (Next and
//   AwaitReply let go of it to serve a send) and never while the owner waits.
// - A send arrives without the lock: the sender pushes its packet onto incoming_ (an atomic stack,
//   newest first), so that a sender never meets the lock held by the owner. Under the lock the
//   stack is moved, oldest first, to the end of the list of sent messages before that list is
//   read; Close swaps in a mark that makes every later push fail.
// - The bell (bell_) is its own guard (atomics): whoever adds a send, a post, an input message or
//   an invalid window rings it after letting go of the lock; the owner waits on it, for those and
//   for the replies to its own sends alike.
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

  // Where a send made on the owner's thread waits for its reply: the queue's own bell, so that
  // the sender wakes for a reply and for a send to serve alike.
  Doorbell& Bell() { return bell_; }

  // Each of these takes the queue lock itself.
  bool PushSent(SendPacket* p);  // false when the queue is gone
  bool Post(const QMSG& m);      // a posted message; false when the queue is gone
  // A posted notice that says only that something changed (its parameters carry nothing): one
  // waiting is enough, so a second is dropped; and it wakes the owner only when the owner would
  // otherwise sleep longer than `within` (it is taken at the owner's next wake).
  bool PostNotice(const QMSG& m, Clock::duration within);
  // An input message; false when the queue is gone or holds kMaxQueuedInput already. A mouse
  // move right behind another to the same window takes its place.
  bool PostInput(const QMSG& m);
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
  int SentCount();   // the sends waiting to be served
  int InputCount();  // the input messages waiting

  // On the owner's thread. The next message the filter lets through, serving sends meanwhile
  // (WinGetMsg's order); `stop`, when given, is asked after each send served.
  Got Next(const MsgFilter& f, bool remove, bool wait, QMSG* out,
           const std::function<bool()>* stop);
  // On the owner's thread: waits for the reply to `p`, serving the sends that arrive meanwhile.
  void AwaitReply(const SendPacket& p);

 private:
  // Takes the lock, then adds to the list named and rings (posted_; input_ has its own rules).
  bool Append(std::deque<QMSG> Queue::*list, const QMSG& m);
  // Under the queue lock.
  SendPacket* PopSent() PLAT_REQUIRES(mutex_);  // the first waiting send, or nullptr
  // Moves the sends pushed since the last time to the end of the list.
  void TakeIncoming() PLAT_REQUIRES(mutex_);
  // Appends a stack of pushed sends (newest first) to the list, oldest first.
  void AppendPushed(SendPacket* newestFirst) PLAT_REQUIRES(mutex_);
  void EraseInvalid(HWND hwnd) PLAT_REQUIRES(mutex_);
  bool TakePaint(const MsgFilter& f, bool remove, bool overdueOnly, QMSG* out)
      PLAT_REQUIRES(mutex_);
  // How long the owner may sleep while windows wait to be painted that it may not take yet.
  Clock::duration PaintWait() PLAT_REQUIRES(mutex_);

  // The lock and what it guards on cache lines of their own: away from the reference count
  // beside the queue (which every sender changes) and from what senders push and ring.
  alignas(kCacheLine) Mutex mutex_;  // the queue lock
  bool alive_ PLAT_GUARDED_BY(mutex_) = true;
  bool waiting_ PLAT_GUARDED_BY(mutex_) = false;
  Clock::time_point wakeBy_ PLAT_GUARDED_BY(mutex_);  // while waiting_: when it wakes unrung
  SendPacket* sentHead_ PLAT_GUARDED_BY(mutex_) = nullptr;
  SendPacket* sentTail_ PLAT_GUARDED_BY(mutex_) = nullptr;
  std::deque<QMSG> posted_ PLAT_GUARDED_BY(mutex_);
  std::deque<QMSG> input_ PLAT_GUARDED_BY(mutex_);
  std::vector<InvalidEntry> invalid_ PLAT_GUARDED_BY(mutex_);
  // Atomic: pushed by senders, taken under the lock (see above). Beside the bell, which each push
  // rings next: one cache line for both.
  alignas(kCacheLine) std::atomic<SendPacket*> incoming_{nullptr};
  Doorbell bell_;  // atomics: rung by any thread, waited on by the owner
};

// A message as a queue holds it, stamped with the time it was made.
QMSG MakeQmsg(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr,
              POINTL ptl = POINTL{0, 0});

// Completes a send: stores the outcome and wakes the sender. After it returns the packet may be
// gone.
void CompleteSend(SendPacket* p, MRESULT result, ERRORID error);
// Completes every packet of a list with 0 and the error.
void FailSends(SendPacket* list, ERRORID error);

// ---------------------------------------------------------------- windows
struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  // The messages the class answers on whatever thread sends them (see AnyThreadProc); null for
  // none.
  AnyThreadProc anyThread = nullptr;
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
  // The class's answers on any thread, fixed at creation like `proc` (a window keeps its class's
  // procedure for life: there is no subclassing).
  AnyThreadProc anyThread = nullptr;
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

// The desktop: the handle table, the two roots and who has the focus, the activation, the
// capture and the pointer. It lives in DesktopState(), whose lock is the desktop lock; a
// `Desktop&` is had only from that lock (`auto d = DesktopState().Lock();` or `With`), so every
// function below that takes one runs with the lock held.
struct Desktop {
  Desktop();

  struct Slot {
    uint32_t gen = 1;
    std::unique_ptr<Window> window;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;  // most recently freed last

  Window desktop;  // HWND_DESKTOP: parent of every top-level window
  Window object;   // HWND_OBJECT: parent of object windows, never shown

  HWND focus = NULLHANDLE;
  HWND active = NULLHANDLE;
  HWND capture = NULLHANDLE;
  // The window that got the button press still held, if any.
  HWND pressed = NULLHANDLE;
  bool pointerSet = false;
  POINTL pointer{0, 0};
  uint64_t overlayCounter = 0;
  ULONG nextEnum = 1;
  std::vector<std::pair<HENUM, Enumeration>> enums;
};

Guarded<Desktop>& DesktopState();  // built on first use, never destroyed

// Handle table. Also HWND_DESKTOP and HWND_OBJECT; nullptr for a stale handle.
Window* Find(Desktop& d, HWND hwnd);
Window* FindReal(Desktop& d, HWND hwnd);  // only windows of the table
// What a call does with HWND_DESKTOP and HWND_OBJECT: takes them as the windows they are, takes
// them for invalid handles, or refuses them as a parameter it cannot apply to them.
enum class Roots { Found, Invalid, Refused };
// The window, or nullptr with the call's error recorded (PMERR_INVALID_HWND for a stale handle).
Window* FindOrFail(Desktop& d, HWND hwnd, Roots roots = Roots::Found);
HWND Allocate(Desktop& d, std::unique_ptr<Window> w);
std::unique_ptr<Window> Release(Desktop& d, HWND hwnd);
bool IsRoot(HWND hwnd);  // HWND_DESKTOP or HWND_OBJECT

// Tree helpers. A Window& is reached through a Desktop&, so LinkAt needs no desktop of its own.
void Unlink(Desktop& d, Window& w);
void LinkAt(Window& parent, HWND child, HWND insertBehind);
bool IsDescendant(Desktop& d, HWND hwnd, HWND ancestor);  // hwnd == ancestor counts
HWND TopLevelOf(Desktop& d, HWND hwnd);       // the ancestor whose parent is the desktop
bool IsShown(Desktop& d, const Window& w);    // visible, and every ancestor too
bool InOverlay(Desktop& d, const Window& w);  // w or an ancestor is an overlay

// Geometry. The screen size is read before the desktop is locked.
struct ScreenSize {
  int cols;
  int rows;
};
ScreenSize CurrentScreen();  // reads the display; never called with the desktop locked
void AbsoluteOrigin(Desktop& d, const Window& w, LONG* x, LONG* y);  // desktop pixels
CellRect ScreenCellsOf(Desktop& d, const Window& w, const ScreenSize& s);
// The screen's height changed by `rowsAdded` rows (negative: it shrank). The terminal grows and
// shrinks at its bottom while desktop pixels count from the bottom, so every top-level window's y
// changes by the same height: each keeps its rows counted from the top of the screen. Locks the
// desktop itself; no WM_MOVE, since nothing moved where the user looks.
void KeepTopLevelRows(int rowsAdded);

// ---------------------------------------------------------------- threads
// What the core keeps per thread.
struct ThreadCtx {
  std::shared_ptr<AnchorBlock> ab;
  std::shared_ptr<Queue> queue;
  std::atomic<ERRORID> looseError{0};  // errors of a thread without an anchor block
  // The serving state: changed only through a ServingScope, which restores it.
  std::atomic<ERRORID>* sink = nullptr;  // where SetLastError writes now
  HMQ servingFor = NULLHANDLE;           // the sender whose message the procedure serves now
  Doorbell bell;                         // where a send from a thread without a queue waits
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
// Runs the hooks registered with OnTerminalGone; they add the windows to close first.
void RunTerminalGoneHooks(std::vector<HWND>& closeFirst);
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

// Activation and focus (core/focus.cpp).
// Activates a top-level window; unless the focus lies inside it afterwards, it goes to
// `focusTo` (the window itself when 0).
void Activate(HWND top, HWND focusTo = NULLHANDLE);
// After a destruction: when the active window went, the topmost shown frame left takes over.
void AfterDestroy(bool activeGone);

// Milliseconds since the core started, for QMSG.time.
ULONG NowMs();

}  // namespace plat::core
