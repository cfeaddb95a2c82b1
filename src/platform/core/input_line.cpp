// The desktop's input line (see input_line.h): the events waiting for their turn, and whether one
// is out. Its guarded state is the only record of the turn besides the flag of the queue that
// holds it; routing runs outside the line's lock, by whichever thread finds nothing out: the
// thread that hands the event over (the display thread, the test desktop) or the one that passes
// the turn on.
#include "core/input_line.h"

#include <algorithm>
#include <deque>

#include "core/core.h"
#include "display/utf8.h"
#include "internal/guarded.h"

namespace plat::core {
namespace {

struct InputLine {
  std::deque<InputEvent> waiting;  // oldest first; kMaxQueuedInput at most
  size_t pasteChars = 0;           // the characters of the pastes waiting
  // An event has been taken out of `waiting` to be routed, or routed to a queue that holds the
  // turn; no other is routed meanwhile.
  bool out = false;
};

Guarded<InputLine>& InputLineState() { return NeverDestroyed<Guarded<InputLine>>(); }

bool IsMove(const InputEvent& ev) {
  return ev.kind == InputEvent::Kind::Mouse && ev.mouse == InputEvent::MouseKind::Move;
}

// Under the line's lock: adds the event, or drops it.
void Append(InputLine& l, const InputEvent& ev) {
  // Only where the pointer is now matters: a move waiting behind another is that one, later.
  if (IsMove(ev) && !l.waiting.empty() && IsMove(l.waiting.back())) {
    l.waiting.back() = ev;
    return;
  }
  if (ev.kind == InputEvent::Kind::Paste) {
    const size_t room = kMaxPasteChars - std::min(l.pasteChars, kMaxPasteChars);
    const size_t bytes = utf8::Prefix(ev.text, room);
    const size_t chars = utf8::Count(std::string_view(ev.text).substr(0, bytes));
    if (!l.waiting.empty() && l.waiting.back().kind == InputEvent::Kind::Paste) {
      l.waiting.back().text.append(ev.text, 0, bytes);  // one paste, as it would have been read
      l.pasteChars += chars;
      return;
    }
    if (bytes == 0) return;
    if (l.waiting.size() >= kMaxQueuedInput) return;
    InputEvent kept = ev;
    kept.text.resize(bytes);
    l.pasteChars += chars;
    l.waiting.push_back(std::move(kept));
    return;
  }
  if (l.waiting.size() >= kMaxQueuedInput) return;
  l.waiting.push_back(ev);
}

// Routes waiting events until one is out or none waits. Without any lock held.
void RouteWaiting() {
  for (;;) {
    InputEvent ev;
    {
      auto l = InputLineState().Lock();
      if (l->out || l->waiting.empty()) return;
      ev = std::move(l->waiting.front());
      l->waiting.pop_front();
      if (ev.kind == InputEvent::Kind::Paste) {
        l->pasteChars -= std::min(l->pasteChars, utf8::Count(ev.text));
      }
      l->out = true;
    }
    if (RouteInput(ev)) return;  // its queue holds the turn now
    InputLineState().Lock()->out = false;
  }
}

}  // namespace

void QueueInputEvent(const InputEvent& ev) {
  Append(*InputLineState().Lock(), ev);
  RouteWaiting();
}

void PassInputOn() {
  InputLineState().Lock()->out = false;
  RouteWaiting();
}

void PassInputOnOutsideProcs() {
  ThreadCtx& ctx = Ctx();
  if (ctx.procDepth != 0 || !ctx.queue) return;
  if (ctx.queue->EndInputTurn()) PassInputOn();
}

int InputLineCount() { return static_cast<int>(InputLineState().Lock()->waiting.size()); }

bool InputLineIdle() {
  auto l = InputLineState().Lock();
  return !l->out && l->waiting.empty();
}

}  // namespace plat::core
