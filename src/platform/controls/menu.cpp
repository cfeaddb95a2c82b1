// Placeholder until the control lands.
#include "controls/controls.h"

namespace plat {
void RegisterMenuClass() {}
}  // namespace plat
