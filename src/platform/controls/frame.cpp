// Placeholder until the control lands.
#include "controls/controls.h"

namespace plat {
void RegisterFrameClass() {}
}  // namespace plat
