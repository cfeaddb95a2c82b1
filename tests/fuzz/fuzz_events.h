// The terminal's input events compared field by field, for the fuzzers of its decoding.
#pragma once

#include <vector>

#include "display/driver.h"

namespace fuzz {

inline bool SameEvent(const plat::InputEvent& a, const plat::InputEvent& b) {
  return a.kind == b.kind && a.vk == b.vk && a.ch == b.ch && a.kc == b.kc && a.mouse == b.mouse &&
         a.button == b.button && a.clicks == b.clicks && a.col == b.col && a.row == b.row &&
         a.wheel == b.wheel && a.cols == b.cols && a.rows == b.rows;
}

inline bool SameEvents(const std::vector<plat::InputEvent>& a,
                       const std::vector<plat::InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameEvent(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace fuzz
