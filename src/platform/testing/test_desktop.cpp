// Placeholder until the test desktop lands.
#include "testing/test_desktop.h"
