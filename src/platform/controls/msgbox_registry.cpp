/*
 * Keeps the open message boxes in one mutex-guarded list, appended on opening and erased by window
 * handle.
 */
#include "controls/msgbox_registry.h"

#include <algorithm>
#include <mutex>

namespace plat {

namespace {

struct Registry {
  std::mutex mutex;                   // guards boxes
  std::vector<MessageBoxInfo> boxes;  // oldest first
};

Registry& R() {
  static Registry* registry = new Registry;  // never destroyed: box threads may outlive statics
  return *registry;
}

}  // namespace

void AddOpenMessageBox(MessageBoxInfo info) {
  std::lock_guard<std::mutex> lock(R().mutex);
  R().boxes.push_back(std::move(info));
}

void RemoveOpenMessageBox(HWND hwnd) {
  std::lock_guard<std::mutex> lock(R().mutex);
  auto& boxes = R().boxes;
  // A handle that is not in the list leaves it unchanged.
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                             [hwnd](const MessageBoxInfo& b) { return b.hwnd == hwnd; }),
              boxes.end());
}

std::vector<MessageBoxInfo> OpenMessageBoxes() {
  std::lock_guard<std::mutex> lock(R().mutex);
  // The copy is made before the lock is released, so callers can walk it without holding the
  // mutex.
  return R().boxes;
}

}  // namespace plat
