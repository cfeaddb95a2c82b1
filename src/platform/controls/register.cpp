#include "controls/controls.h"
#include "window/internal.h"

namespace plat {

void RegisterPlatformClasses() {
  RegisterFrameClass();
  RegisterContainerClass();
  RegisterMenuClass();
  RegisterMleClass();
  RegisterMessageBoxClass();
}

}  // namespace plat
