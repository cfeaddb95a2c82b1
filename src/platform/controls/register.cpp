/*
 * Runs the controls' class registrations one after another, from frame to help.
 */
#include "controls/controls.h"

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
