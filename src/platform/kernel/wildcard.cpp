/*
 * Matches a name against a pattern with an iterative glob and, when that fails, tries again
 * without a trailing ".*".
 */
#include "kernel/wildcard.h"

namespace plat::kernel {
namespace {

// Length of the character at s[i]: a whole UTF-8 sequence when it is well formed, else 1.
size_t CharLength(std::string_view s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t len = 1;
  if (lead >= 0xC2 && lead < 0xE0) {
    len = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    len = 3;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    len = 4;
  }
  // A sequence cut off by the end of the name counts byte by byte, which also keeps the loop below
  // inside s.
  if (len == 1 || i + len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

// Glob matching with one backtracking point per "*": linear in practice, never recursive.
bool Glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    // Tested before the literal case, so a "*" in the name cannot use up the pattern's "*" as a
    // plain character.
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && p[pi] == '?') {
      ni += CharLength(n, ni);
      ++pi;
    } else if (pi < p.size() && p[pi] == n[ni]) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      // Lets the latest star take one more character and retries: "a*bc" on "abbc" fails at the
      // second b, restarts there and matches.
      pi = starP + 1;
      starN += CharLength(n, starN);
      ni = starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesEveryName(std::string_view pattern) {
  constexpr std::string_view kAnyExtension = ".*";
  // "*.*" is cut to "*" and passes; ".*" alone is cut to nothing and fails, as does the empty
  // pattern.
  if (pattern.ends_with(kAnyExtension)) pattern.remove_suffix(kAnyExtension.size());
  return !pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  constexpr std::string_view kAnyExtension = ".*";
  if (pattern.size() >= kAnyExtension.size() && pattern.ends_with(kAnyExtension)) {
    return Glob(pattern.substr(0, pattern.size() - kAnyExtension.size()), name);
  }
  return false;
}

}  // namespace plat::kernel
