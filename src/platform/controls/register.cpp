#include "controls/controls.h"
#include "core/control_class.h"

namespace plat {

void RegisterPlatformClasses() {
  RegisterFrameClass();
  RegisterContainerClass();
  RegisterMenuClass();
  RegisterMleClass();
  RegisterMessageBoxClass();
}

}  // namespace plat
