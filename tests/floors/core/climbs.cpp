// A path that climbs out of its folder hides the floor it reaches: the floor check refuses it.
#include "../controls/box.h"
