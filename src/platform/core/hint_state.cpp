// Which hints the row shows: the class tables the controls register, the hints and notes a
// window sets for itself (kept in the window core, with the window), and the walk from the
// window that gets the keys to the nearest window that has hints.
//
// Who owns what: the class table is ClassHints(), a guarded value of its own, a leaf lock (never
// held while another lock is taken). A window's own hints and note are fields of its core Window,
// under the desktop lock. Hints are tables of static storage, so the row holds spans of them.
#include <algorithm>
#include <map>
#include <string>

#include "core/core.h"
#include "core/hint_row.h"
#include "display/display.h"
#include "internal/guarded.h"

namespace plat::hints {
namespace {

Guarded<std::map<std::string, HintSet, std::less<>>>& ClassHints() {
  return NeverDestroyed<Guarded<std::map<std::string, HintSet, std::less<>>>>();
}

HintSet HintsOfClass(std::string_view className) {
  return ClassHints().With([&](auto& table) {
    const auto it = table.find(className);
    return it == table.end() ? HintSet{} : it->second;
  });
}

// One window on the way from the one that gets the keys outwards.
struct Step {
  HintSet own;
  std::string className;
  std::string note;
};

// The window keys go to now (as the core delivers them: the capture window, else the focus
// window, else the active one) and the windows around it, innermost first.
std::vector<Step> KeyTargetOutwards() {
  std::vector<Step> steps;
  auto d = core::DesktopState().Lock();
  const core::Window* w = nullptr;
  for (HWND h : {d->capture, d->focus, d->active}) {
    if ((w = core::FindReal(*d, h)) != nullptr) break;
  }
  for (; w && !core::IsRoot(w->hwnd); w = core::FindReal(*d, w->parent))
    steps.push_back(Step{w->hints, w->className, w->hintNote});
  return steps;
}

}  // namespace

void SetClassHints(PCSZ className, HintSet hints) {
  if (!className) return;
  ClassHints().With([&](auto& table) { table[std::string(className)] = hints; });
  display::MarkDirty();
}

void SetWindowHints(HWND hwnd, HintSet hints) {
  {
    auto d = core::DesktopState().Lock();
    core::Window* w = core::FindReal(*d, hwnd);
    if (!w) return;
    w->hints = hints;
  }
  display::MarkDirty();
}

void SetHintNote(HWND hwnd, std::string_view note) {
  {
    auto d = core::DesktopState().Lock();
    core::Window* w = core::FindReal(*d, hwnd);
    if (!w || w->hintNote == note) return;
    w->hintNote.assign(note);
  }
  display::MarkDirty();
}

Shown NowShown() {
  // The class table is read after the desktop lock is let go: each lock is taken alone.
  Shown shown;
  for (Step& step : KeyTargetOutwards()) {
    if (shown.note.empty()) shown.note = std::move(step.note);
    shown.hints = !step.own.empty() ? step.own : HintsOfClass(step.className);
    if (!shown.hints.empty()) return shown;
  }
  return Shown{};
}

}  // namespace plat::hints
