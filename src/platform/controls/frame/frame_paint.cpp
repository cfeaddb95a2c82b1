// Drawing a frame: the title bar with its buttons and the window text, and the one-cell border.
// The client window covers the inside and draws itself. A title too long for its bar (a
// minimized bar's too) is cut with a mark, keeping the end of its path (DrawTitle).
#include <string>

#include "controls/frame/frame.h"
#include "core/control_class.h"
#include "core/paint_scope.h"
#include "desk_values.h"
#include "display/display.h"
#include "display/text_fit.h"

namespace plat::frame {
namespace {

void PutAscii(Surface& s, int col, int row, const char* text, Role role) {
  for (int i = 0; text[i] != '\0'; ++i) s.Put(col + i, row, static_cast<char32_t>(text[i]), role);
}

void DrawBorder(Surface& s, const Layout& l, Role role) {
  const int last = l.rows - 1;
  const int right = l.cols - 1;
  const int top = l.title ? 1 : 0;
  for (int row = top; row < last; ++row) {
    s.Put(0, row, U'\u2502', role);
    s.Put(right, row, U'\u2502', role);
  }
  for (int col = 1; col < right; ++col) {
    s.Put(col, last, U'\u2500', role);
    if (!l.title) s.Put(col, 0, U'\u2500', role);
  }
  s.Put(0, last, U'\u2514', role);
  s.Put(right, last, U'\u2518', role);
  if (!l.title) {
    s.Put(0, 0, U'\u250C', role);
    s.Put(right, 0, U'\u2510', role);
  }
}

const char* TrackHint(TrackKind kind) {
  switch (kind) {
    case TrackKind::Move:
      return "Move: arrows, Enter, Esc";
    case TrackKind::Size:
      return "Size: arrows, Enter, Esc";
    case TrackKind::None:
      break;
  }
  return "";
}

void DrawTitleBar(Surface& s, const Layout& l, const FrameData& d, const std::string& title,
                  bool active) {
  const Role role = active ? Role::TitleActive : Role::Title;
  s.FillRect(0, 0, l.cols, 1, Cell{U' ', role, kAttrNone});
  if (l.sysCol >= 0) PutAscii(s, l.sysCol, 0, "[-]", Role::TitleButton);
  // A button that would repeat the present state restores instead.
  if (l.minCol >= 0)
    PutAscii(s, l.minCol, 0, d.state == State::Minimized ? "[=]" : "[v]", Role::TitleButton);
  if (l.maxCol >= 0)
    PutAscii(s, l.maxCol, 0, d.state == State::Maximized ? "[=]" : "[^]", Role::TitleButton);
  const uint8_t attr = active ? kAttrBold : kAttrNone;
  const bool hint = d.track.kind != TrackKind::None && !d.track.mouse;
  DrawTitle(s, l.titleCol, 0, hint ? TrackHint(d.track.kind) : title, role, l.titleCols, attr);
}

}  // namespace

std::chrono::steady_clock::time_point TitleDue(
    std::chrono::steady_clock::time_point lastPaint,
    std::optional<std::chrono::steady_clock::time_point> nextFrame,
    std::chrono::steady_clock::time_point now) {
  // Without frames on their cadence (no display, a quiet spell, a display behind its time) the
  // pace counts from the last paint.
  if (!nextFrame || *nextFrame <= now) return lastPaint + kTitlePace;
  // Drawn already for the coming frame: the one after it shows the new text.
  if (lastPaint >= *nextFrame - kTitlePace) return *nextFrame + kTitlePace - kTitleLead;
  return *nextFrame - kTitleLead;
}

void InvalidateForNewTitle(HWND frame) {
  const FrameData* d = Data(frame);
  const auto now = std::chrono::steady_clock::now();
  InvalidateFrom(frame, d ? TitleDue(d->lastPaint, display::NextFrameTime(), now) : now);
}

void PaintFrame(HWND frame) {
  FrameData* d = Data(frame);
  const bool active = WinQueryActiveWindow(HWND_DESKTOP) == frame;
  const std::string title = WindowText(frame);
  if (!d) return;
  const FrameData::Look look{d->flags, d->state, active};
  // A title changes several times a second in a scan: its row alone is drawn, kept and compared.
  const bool titleOnly = d->drawn == look;
  PaintScope paint = titleOnly ? PaintScope(frame, 0, 1) : PaintScope(frame);
  if (!paint.ok()) return;
  d->lastPaint = std::chrono::steady_clock::now();
  ++d->paints;
  d->drawn = look;
  Surface& s = paint.surface();
  const Layout l = ComputeLayout(d->flags, d->state, s.cols(), s.rows());
  if (titleOnly && !paint.Resized()) {
    // The title bar's fill covers its whole row, as the whole paint's fill does.
    if (l.title) DrawTitleBar(s, l, *d, title, active);
    return;
  }
  s.Fill(Cell{U' ', Role::Window, kAttrNone});
  if (l.border) DrawBorder(s, l, active ? Role::BorderActive : Role::Border);
  if (l.title) DrawTitleBar(s, l, *d, title, active);
}

}  // namespace plat::frame
