// Placeholder until the control lands.
#include "controls/controls.h"

namespace plat {
void RegisterMleClass() {}
}  // namespace plat
