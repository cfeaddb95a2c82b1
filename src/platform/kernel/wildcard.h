// The search pattern of DosFindFirst: the last component of the search path, with "*"
// for any run of characters and "?" for one character (a UTF-8 sequence, or one byte that is
// not valid UTF-8). A pattern ending in ".*" also matches the names that match it without
// those two characters, so "*.*" matches every name and "README.*" matches "README". Every
// other byte matches itself: names differ by case on the host, and so do patterns.
#pragma once

#include <string_view>

namespace plat::kernel {

bool MatchesPattern(std::string_view pattern, std::string_view name);

// True when `pattern` matches every name ("*", "*.*", any run of "*" with or without ".*"
// behind it), so that a listing need not look at its names.
bool MatchesEveryName(std::string_view pattern);

}  // namespace plat::kernel
