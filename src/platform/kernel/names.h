// A host file name may hold a backslash, which the program takes for a separator. The directory
// search shows such a backslash as this private-use character, path translation turns it back,
// and the display draws it as a backslash.
#pragma once

namespace plat {

inline constexpr char32_t kBackslashStandIn = 0xE05C;
inline constexpr const char* kBackslashStandInUtf8 = "\xEE\x81\x9C";

}  // namespace plat
