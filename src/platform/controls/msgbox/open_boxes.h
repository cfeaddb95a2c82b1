// The list of open message boxes behind OpenMessageBoxes() (controls/msgbox/msgbox.h).
#pragma once

#include "controls/msgbox/msgbox.h"

namespace plat {

void AddOpenMessageBox(MessageBoxInfo info);
void RemoveOpenMessageBox(HWND hwnd);

}  // namespace plat
