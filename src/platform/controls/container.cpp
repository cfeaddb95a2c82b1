// Placeholder until the control lands.
#include "controls/controls.h"

namespace plat {
void RegisterContainerClass() {}
}  // namespace plat
