#include "controls/controls.h"
#include "internal/platform.h"

namespace plat {

void RegisterPlatformClasses() {
  RegisterFrameClass();
  RegisterContainerClass();
  RegisterMenuClass();
  RegisterMleClass();
  RegisterMessageBoxClass();
  RegisterHelpClass();
}

}  // namespace plat
