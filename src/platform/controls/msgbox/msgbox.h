// The message boxes that are open right now, for the test desktop.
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

}  // namespace plat
