// The registry of open message boxes: every box adds itself while it is shown. The test desktop
// reads it (what a box says), and a vanished terminal closes every box in it first.
#pragma once

#include <string>
#include <vector>

#include "pmapi.h"

namespace plat {

struct MessageBoxInfo {
  HWND hwnd = NULLHANDLE;
  std::string caption;
  std::string text;
  ULONG style = 0;
};
std::vector<MessageBoxInfo> OpenMessageBoxes();  // oldest first; thread-safe

void AddOpenMessageBox(MessageBoxInfo info);
void RemoveOpenMessageBox(HWND hwnd);

}  // namespace plat
