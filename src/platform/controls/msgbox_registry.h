// The list of open message boxes behind OpenMessageBoxes() (controls/msgbox.h).
#pragma once

#include "controls/msgbox.h"

namespace plat {

void AddOpenMessageBox(MessageBoxInfo info);
void RemoveOpenMessageBox(HWND hwnd);

}  // namespace plat
