/*
 * Keeps one process-wide list of open message boxes behind a lock; boxes are appended as they open
 * and erased by handle.
 */
#include "controls/msgbox/open_boxes.h"

#include <algorithm>

#include "internal/guarded.h"

namespace plat {

namespace {

using OpenBoxes = std::vector<MessageBoxInfo>;  // oldest first

Guarded<OpenBoxes>& MsgBoxState() { return NeverDestroyed<Guarded<OpenBoxes>>(); }

}  // namespace

void AddOpenMessageBox(MessageBoxInfo info) { MsgBoxState().Lock()->push_back(std::move(info)); }

void RemoveOpenMessageBox(HWND hwnd) {
  // Held in a variable so the lock lasts through the whole erase.
  auto boxes = MsgBoxState().Lock();
  boxes->erase(std::remove_if(boxes->begin(), boxes->end(),
                              [hwnd](const MessageBoxInfo& b) { return b.hwnd == hwnd; }),
               boxes->end());
}

std::vector<MessageBoxInfo> OpenMessageBoxes() { return *MsgBoxState().Lock(); }

}  // namespace plat
